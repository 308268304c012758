#include "TestSupport.h"
#include "game/GameSceneFixture.h"

#include "bots/LevelSolver.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace {

/// Output of the program; `exitCode` is its exit code.
std::string RunExe(const std::string& args, int& exitCode) {
    ShellRun run = RunShell(std::string(ARCPARK_EXE) + " " + args);
    exitCode = run.exitCode;
    return run.output;
}

/// The level files the game scene lists, in play order.
std::vector<std::string> ShippedLevelFiles() {
    std::vector<std::string> files;
    auto scene =
        nlohmann::json::parse(std::ifstream(std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/scenes/game.json"));
    for (auto& o : scene["objects"]) {
        for (auto& c : o["components"]) {
            if (c["type"] != "AssetContainer") continue;
            for (auto& path : c["m_levels"])
                files.push_back(path.get<std::string>());
        }
    }
    return files;
}

/// Level numbers (from 1) of the templates the game scene lists.
std::vector<int> ShippedLevelNumbers() {
    std::vector<int> numbers;
    const size_t count = ShippedLevelFiles().size();
    for (size_t i = 0; i < count; ++i)
        numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

int StageCount(const std::string& levelFile) {
    auto level =
        nlohmann::json::parse(std::ifstream(std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/" + levelFile));
    return static_cast<int>(level["components"][0]["m_levelParts"].size());
}

/// Figures of one stage line of the solver's output.
struct StageLine {
    std::string text;
    int release = 0, dragWindow = -1;
    float pressWindow = -1; ///< seconds; -1 when the line gives none
    bool parks = false;
};

std::vector<StageLine> StageLines(const std::string& out, int level) {
    std::vector<StageLine> lines;
    const std::regex release(R"(release (-?\d+) \(drag [-+]\d+ px, drag window (\d+) px\))");
    const std::regex press(R"(parks for ([0-9.]+) s of press times)");
    std::istringstream in(out);
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("level " + std::to_string(level) + " stage ", 0) != 0) continue;
        StageLine l;
        l.text = text;
        std::smatch m;
        if (std::regex_search(text, m, release)) {
            l.release = std::stoi(m[1]);
            l.dragWindow = std::stoi(m[2]);
        }
        if (std::regex_search(text, m, press)) l.pressWindow = std::stof(m[1]);
        l.parks = text.ends_with(" parks");
        lines.push_back(l);
    }
    return lines;
}

// One test per level, so that each gets its own time budget and a failure names its level.
class ShippedLevel : public testing::TestWithParam<int> {};

// Every shipped level must be fair as played: each stage parks with a drag window and, with
// traffic, a run of press times a player can hit. The printed answers, played as one pointer
// script through the shipped game from a player at that level, park every stage in turn: the
// level is finished and the next one stored.
TEST_P(ShippedLevel, ParksEveryStageFairlyAndTheAnswersFinishTheLevel) {
    const int level = GetParam();
    const int stages = StageCount(ShippedLevelFiles().at(static_cast<size_t>(level - 1)));
    const int minDrag = level <= 10 ? 24 : 12;
    const float minPress = level <= 10 ? 0.6f : 0.4f;
    TempDir dir;
    const auto script = dir.Path() / "answers.txt";
    int status = 0;
    const std::string out = RunExe("--headless --solve --jobs 4 --remote-settings '' --level " +
                                       std::to_string(level) + " --script " + script.string(),
                                   status);
    EXPECT_EQ(status, 0) << out;
    const auto lines = StageLines(out, level);
    EXPECT_EQ(static_cast<int>(lines.size()), stages) << out;
    for (const StageLine& l : lines) {
        SCOPED_TRACE(l.text);
        EXPECT_TRUE(l.parks);
        EXPECT_GE(l.dragWindow, minDrag);
        if (l.pressWindow >= 0) {
            EXPECT_GE(l.pressWindow + 1e-3f, minPress);
        }
    }
    EXPECT_NE(out.find(" s wall, "), std::string::npos) << "says what it cost: " << out;

    ASSERT_TRUE(std::filesystem::exists(script)) << out;
    double last = 0;
    {
        std::ifstream in(script);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') last = std::stod(line);
    }
    ASSERT_GT(last, 0) << "the script holds the shots";
    const auto data = dir.Path() / "data";
    Preferences::Open(data);
    Stats::Reset();
    Stats::Instance().level(level);
    Stats::Reset();
    Preferences::Close();
    const std::string played =
        RunExe("--headless --remote-settings '' --data-dir " + data.string() + " --input " + script.string() +
                   " --seconds " + std::to_string(static_cast<int>(last) + 4),
               status);
    EXPECT_EQ(status, 0) << played;
    std::string json, error;
    ASSERT_TRUE(Preferences::DumpFile(data, json, error)) << error;
    EXPECT_EQ(nlohmann::json::parse(json)["curr_level"]["value"], level + 1)
        << "the answers replayed did not finish the level\n"
        << out << json;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLevel, testing::ValuesIn(ShippedLevelNumbers()),
                         [](const testing::TestParamInfo<int>& param) {
                             return "Level" + std::to_string(param.param);
                         });

// A door that stands in the lane and opens for a moment only: the still layout parks with a wide
// drag window, but with the door working a player would have to press within about 0.2 s.
constexpr const char* kLuckyDoorLevel = R"({"name": "LuckyDoor",
  "components": [{"type": "LevelController", "m_levelParts": ["Stage0"]}],
  "children": [
    {"name": "Ground", "tag": "NoCollide", "position": [0, -0.52, 15],
     "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
    {"prefab": "prefabs/stage.json", "name": "Stage0",
     "overrides": [{"path": ".", "type": "LevelPart", "values": {"m_movedObjectStop": ["Stage0/Door"]}}],
     "children": [
       {"prefab": "prefabs/actors/barrel.json", "name": "Barrel0", "position": [-2.6, 0, 9]},
       {"prefab": "prefabs/actors/barrel.json", "name": "Barrel1", "position": [2.6, 0, 9]},
       {"name": "WallL", "tag": "Building", "position": [-7.2, 3, 15],
        "components": [{"type": "BoxCollider", "size": [3, 6, 10]},
                       {"type": "BoxCollider", "isTrigger": true, "size": [3.1, 6, 10.1]}]},
       {"name": "WallR", "tag": "Building", "position": [7.2, 3, 15],
        "components": [{"type": "BoxCollider", "size": [3, 6, 10]},
                       {"type": "BoxCollider", "isTrigger": true, "size": [3.1, 6, 10.1]}]},
       {"name": "Door", "components": [{"type": "MoveBetweenPoints", "LoopMode": "PingPong",
          "m_movedRigidbody": "Stage0/Door/Car", "m_moveTriggers": ["Stage0/Door/Car"],
          "m_movePoints": ["Stage0/Door/Points/0", "Stage0/Door/Points/1", "Stage0/Door/Points/2"],
          "m_movePointsTime": [1, 1, 0.3], "m_lookAtPoint": true, "m_rotationSpeed": 6}],
        "children": [
          {"prefab": "prefabs/actors/car_truck_red.json", "name": "Car", "position": [0, 0, 23]},
          {"name": "Points", "children": [{"name": "0", "position": [0, 0, 23]},
                                          {"name": "1", "position": [0, 0, 23.01]},
                                          {"name": "2", "position": [9.5, 0, 23]}]}]}]}]})";

// The shipped content with a game scene whose levels are `levels`, in that order.
void WriteContentWithLevels(const TempDir& dir, const std::vector<std::string>& levels) {
    const std::filesystem::path shipped = ARCPARK_SOURCE_CONTENT_DIR;
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        if (name != "scenes" && name != "levels")
            std::filesystem::create_directory_symlink(entry.path(), dir.Path() / name);
    }
    auto scene = nlohmann::json::parse(std::ifstream(shipped / "scenes/game.json"));
    for (auto& o : scene["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "AssetContainer") {
                c["m_levels"] = nlohmann::json::array();
                for (size_t i = 0; i < levels.size(); ++i)
                    c["m_levels"].push_back("levels/" + std::to_string(i + 1) + ".json");
            }
    dir.Write("scenes/game.json", scene.dump());
    for (size_t i = 0; i < levels.size(); ++i)
        dir.Write("levels/" + std::to_string(i + 1) + ".json", levels[i]);
}

TEST(LevelSolver, FailsAStageThatParksOnlyAtALuckyMoment) {
    TempDir dir;
    WriteContentWithLevels(dir, {kLuckyDoorLevel});
    int status = 0;
    const std::string out = RunExe("--content " + dir.Path().string() + " --data-dir " +
                                       (dir.Path() / "data").string() + " --headless --solve",
                                   status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("level 1 stage 1: "), std::string::npos) << out;
    EXPECT_NE(out.find(" s it crashes) "), std::string::npos) << "names a press time that fails: " << out;
    EXPECT_NE(out.find(" parks only by luck: "), std::string::npos) << out;
    EXPECT_NE(out.find("press window below 0.60 s\n"), std::string::npos) << out;
}

// Levels are solved side by side: the short one after the door finishes first, yet the lines come
// in level order, and the exit code is the first level's failure.
TEST(LevelSolver, PrintsTheLevelsInOrderWhicheverFinishesFirst) {
    TempDir dir;
    std::ifstream shipped(std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/" + ShippedLevelFiles().at(0));
    const std::string firstShipped((std::istreambuf_iterator<char>(shipped)),
                                   std::istreambuf_iterator<char>());
    WriteContentWithLevels(dir, {kLuckyDoorLevel, firstShipped});
    int status = 0;
    const std::string out = RunExe("--content " + dir.Path().string() + " --data-dir " +
                                       (dir.Path() / "data").string() + " --headless --solve --jobs 2",
                                   status);
    EXPECT_EQ(status, 1) << out;
    const size_t door = out.find("level 1 stage 1: "), second = out.find("level 2 stage 1: "),
                 total = out.find("solved 2 levels in ");
    ASSERT_NE(door, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    ASSERT_NE(total, std::string::npos) << out;
    EXPECT_LT(door, second) << out;
    EXPECT_LT(second, total) << out;
    EXPECT_TRUE(out.substr(second).find(" parks\n") != std::string::npos) << out;
    EXPECT_NE(out.find(" s CPU, 2 jobs\n", total), std::string::npos) << out;
}

TEST(LevelSolver, RefusesALevelThatIsNotShipped) {
    int status = 0;
    const std::string out = RunExe("--headless --solve --level 99", status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("levels 1 to"), std::string::npos) << out;
}

// The game hands its bots' commands to the program beside it; a copy of the game alone says what
// it cannot start instead of running without them.
TEST(LevelSolver, TheGameAloneNamesTheBotsProgramItCannotStart) {
    const TempDir dir;
    const std::filesystem::path game = dir.Path() / "arcpark";
    std::filesystem::copy_file(ARCPARK_EXE, game);
    for (const char* args : {"--solve --level 1", "--simulate-players 1"}) {
        const ShellRun run = RunShell(game.string() + " " + args);
        EXPECT_EQ(run.exitCode, 1) << args << "\n" << run.output;
        EXPECT_NE(run.output.find("arcpark: cannot start " + (dir.Path() / "arcpark-bots").string() + ": "),
                  std::string::npos)
            << args << "\n"
            << run.output;
    }
}

TEST(LevelSolver, RefusesOptionsThatDoNotGoTogether) {
    struct Case {
        const char* args;
        const char* says;
    } const cases[] = {
        {"--headless --jobs 2", "--jobs works only with --solve"},
        {"--solve --jobs 0", "--jobs expects 1 or more"},
        {"--solve --script answers.txt", "--script works only with --solve --level N"},
        {"--headless --level 2 --script answers.txt", "--level works only with --solve"},
        {"--solve --level 1 --script /nonexistent-folder/answers.txt", "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int status = 0;
        const std::string out = RunExe(c.args, status);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

// The tries fork without the libraries they are not expected to call. One they do call (here a
// fork handler in a preloaded library) kills them; the stage is then solved again with every
// library, to the same answer, and one try slot is enough for that (a dead try gives its slot back).
TEST(LevelSolver, SolvesAgainWithEveryLibraryWhenATryDiesWithoutOne) {
    auto answers = [](const std::string& out) { return out.substr(0, out.find("solved 1 level in ")); };
    int status = 0;
    const std::string plain = RunExe("--headless --solve --level 1 --jobs 1", status);
    ASSERT_EQ(status, 0) << plain;
    EXPECT_EQ(plain.find("solving the stage again"), std::string::npos) << plain;
    const ShellRun probed =
        RunShell(std::string("LD_PRELOAD=") + ARCPARK_FORK_PROBE +
                 " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0:handle_segv=0\" " + ARCPARK_EXE +
                 " --headless --solve --level 1 --jobs 1");
    EXPECT_EQ(probed.exitCode, 0) << probed.output;
    const std::string warning = "arcpark: level 1 stage 1: a try died without the libraries left out of "
                                "the tries; solving the stage again with them\n";
    std::string probedAnswers = answers(probed.output);
    const size_t at = probedAnswers.find(warning);
    ASSERT_NE(at, std::string::npos) << probed.output;
    EXPECT_EQ(probedAnswers.erase(at, warning.size()), answers(plain));
}

using SolverShots = FreshPlayer;

// The solver's judgement comes from the game itself: the shot that parks, the ones that crash.
TEST_F(SolverShots, TellsAParkingShotFromAFailedOne) {
    std::string error;
    const float w = static_cast<float>(Screen::Width());
    struct Case {
        const char* name;
        int level, stage;
        float dragPixels;
        bool parks, crashed;
    } const cases[] = {
        {"straight, first level", 1, 0, 0, true, false},
        // s = 43.2 px * 9 / 540 / 0.9 = 0.8 puts the arc's middle 3.6 to the left: the barrel there.
        {"bent into the barrel", 1, 0, 43.2f, false, true},
        {"full bend into the building", 1, 0, w / 2, false, true},
        {"straight into the barrels, last stage of the night level", 3, 3, 0, false, true},
        {"bent left around them", 3, 3, 45, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSolver::Outcome o =
            LevelSolver::Try(c.level, c.stage, {w / 2, 480, w / 2 + c.dragPixels}, error);
        ASSERT_TRUE(o.valid) << error;
        EXPECT_EQ(o.parks, c.parks) << "distance " << o.distance;
        EXPECT_EQ(o.crashed, c.crashed) << "distance " << o.distance;
    }
}

// The window the solver prints is measured to the pixel: the drags at its two ends park when
// played afresh, the next pixel out on either side does not.
TEST_F(SolverShots, PrintedDragWindowEndsWhereParkingEnds) {
    int status = 0;
    const std::string out = RunExe("--headless --solve --jobs 4 --remote-settings '' --level 1", status);
    const auto lines = StageLines(out, 1);
    ASSERT_FALSE(lines.empty()) << out;
    ASSERT_GT(lines[0].dragWindow, 0) << out;
    const float w = static_cast<float>(Screen::Width());
    const int drag = lines[0].release - static_cast<int>(w / 2);
    // The answer is the middle of the window, rounded down.
    const int lo = drag - (lines[0].dragWindow - 1) / 2, hi = lo + lines[0].dragWindow - 1;
    std::string error;
    for (auto [px, parks] : {std::pair{lo, true}, {hi, true}, {lo - 1, false}, {hi + 1, false}}) {
        SCOPED_TRACE("drag " + std::to_string(px) + " px");
        LevelSolver::Outcome o = LevelSolver::Try(1, 0, {w / 2, 480, w / 2 + static_cast<float>(px)}, error);
        ASSERT_TRUE(o.valid) << error;
        EXPECT_EQ(o.parks, parks) << "distance " << o.distance << "\n" << out;
    }
}

} // namespace
