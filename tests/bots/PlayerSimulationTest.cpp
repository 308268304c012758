/*
 * Runs the game's executable with --simulate-players and judges it by its exit code, its output
 * and the event files it leaves in the data directory. The fixture supplies a finished solution
 * file and builds the command line, and a reader turns each player's engine.jsonl into lines that
 * compare equal when the same game was played. The first test compares runs by seed and, where a
 * ClickHouse server is installed, follows one run's events through the collector into the
 * database. The others make the program find its own solution with every shell hidden, and check
 * that unusable options are refused.
 */
#include "TestSupport.h"
#include "services/ClickHouseServer.h"
#include "tools/collector/CollectorProcess.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace {

namespace fs = std::filesystem;

// Lines as `arcpark --solve` prints them for the first three levels.
constexpr const char* kSolution =
    "level 1 stage 1: press 270,480 release 270 (drag +0 px) distance 0.40 parks\n"
    "level 2 stage 1: press 270,480 release 236 (drag -34 px) distance 0.14 parks\n"
    "level 2 stage 2: press 270,480 release 270 (drag +0 px) distance 0.00 parks\n"
    "level 2 stage 3: press 270,480 release 304 (drag +34 px) distance 0.40 parks\n"
    "level 3 stage 1: press 270,480 release 236 (drag -34 px) distance 0.14 parks\n";

/// Every player's engine events in order, as "event params" without ids or times.
std::map<std::string, std::vector<std::string>> Played(const fs::path& data) {
    // A player gets an entry only once a line has been read, so the map's size counts players with
    // at least one event. An entry under simulation without analytics/engine.jsonl, such as a
    // plain file, adds nothing. Parameters stay in file order, so a changed order also counts as a
    // difference.
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& player : fs::directory_iterator(data / "simulation")) {
        std::ifstream in(player.path() / "analytics" / "engine.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::ordered_json::parse(line);
            out[player.path().filename().string()].push_back(j["event"].get<std::string>() + " " +
                                                             j["params"].dump());
        }
    }
    return out;
}

// Each run gets a data directory of its own, so that none of them finds players left by another.
// The solution file lives in a fourth directory that the runs share.
class PlayerSimulation : public ::testing::Test {
protected:
    // An empty url leaves --analytics-url out altogether. The paths are in single quotes so that
    // the shell passes them on as one argument each.
    ShellRun Simulate(const fs::path& data, int seed, const std::string& url = "") {
        std::string command = std::string(ARCPARK_EXE) + " --simulate-players 2 --days 2 --jobs 2 --seed " +
                              std::to_string(seed) + " --solution '" +
                              (m_files.Path() / "solve.txt").string() + "' --data-dir '" + data.string() +
                              "'";
        if (!url.empty()) command += " --analytics-url " + url;
        return RunShell(command);
    }
    void SetUp() override { m_files.Write("solve.txt", kSolution); }
    TempDir m_files, m_first, m_second, m_third;
};

TEST_F(PlayerSimulation, TheSameSeedPlaysTheSameGamesAndTheStoreGetsThemAll) {
    // Declared before the collector so that it is destroyed after it: the collector is built on a
    // reference to this server.
    std::unique_ptr<ClickHouseServer> server;
    std::unique_ptr<CollectorProcess> collector;
    if (ClickHouseServer::Installed()) {
        server = std::make_unique<ClickHouseServer>();
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        collector = std::make_unique<CollectorProcess>(*server);
        ASSERT_TRUE(collector->Start(error)) << error;
    }
    // Only this run is given the collector. Events from the other two would land in the same table
    // and spoil the exact counts below, and a second run without delivery also shows that sending
    // does not change the games.
    ShellRun first = Simulate(m_first.Path(), 5, collector ? collector->Url() : "");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ShellRun second = Simulate(m_second.Path(), 5);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    ShellRun third = Simulate(m_third.Path(), 6);
    ASSERT_EQ(third.exitCode, 0) << third.output;

    const auto played = Played(m_first.Path());
    ASSERT_EQ(played.size(), 2u) << first.output;
    // The total over both players' files is the number of distinct event ids the store has to
    // reach.
    size_t events = 0;
    std::set<std::string> names;
    for (const auto& [player, list] : played) {
        events += list.size();
        // The name ends at the first space: "LEVEL_START {...}" gives "LEVEL_START".
        for (const auto& e : list)
            names.insert(e.substr(0, e.find(' ')));
    }
    for (const char* name : {"LEVEL_START", "STAGE_COMPL", "STAGE_FAIL", "LEVEL_COMPL"})
        EXPECT_TRUE(names.count(name)) << "the players got as far as " << name;
    // The maps are compared with their keys, so the players' folder names have to repeat with the
    // seed as well as their events.
    EXPECT_EQ(Played(m_second.Path()), played) << "seeded: the same games";
    EXPECT_NE(Played(m_third.Path()), played) << "another seed plays otherwise";

    // Skipping leaves the test here, so it comes after the checks that need only files; those
    // count on a machine without the server too.
    if (!server) GTEST_SKIP() << "no clickhouse-server here: delivery not checked";
    // The collector writes a moment after its answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls until enough ids are in or the 30 seconds are over. The loop also ends on too many,
    // which is why the exact comparison follows. An event stored twice under one id counts once.
    while (server->Count("SELECT uniqExact(event_id) FROM arcpark.events WHERE sink = 'engine'") <
               static_cast<long long>(events) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server->Count("SELECT uniqExact(event_id) FROM arcpark.events WHERE sink = 'engine'"),
              static_cast<long long>(events));
    // Counted over every sink, not just the engine's: two players make two installs.
    EXPECT_EQ(server->Count("SELECT uniqExact(install_id) FROM arcpark.events"), 2);
    EXPECT_GT(server->Count("SELECT uniqExact(toDate(time)) FROM arcpark.events"), 1)
        << "they came back on later days of the game clock";
}

// Without --solution the program solves first, as a child of its own path: with no shell to be
// found (sh and bash covered, PATH empty) it still solves the one level of its content and plays.
TEST_F(PlayerSimulation, WithoutASolutionItSolvesFirstWithoutAShell) {
    // A trial run of the same unshare options. Mapping the user to root inside the new namespace
    // is what permits the bind mounts without real privileges.
    if (RunShell("unshare -rm true").exitCode != 0)
        GTEST_SKIP() << "no mount namespaces here (unshare -rm) to hide the shell in";
    TempDir content;
    const fs::path shipped = ARCPARK_SOURCE_CONTENT_DIR;
    // Everything but the scenes is linked to the shipped content. The scenes directory has to be a
    // real one, or writing game.json below would go through the link and overwrite the shipped
    // file.
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().filename() != "scenes")
            fs::create_directory_symlink(entry.path(), content.Path() / entry.path().filename());
    auto scene = nlohmann::json::parse(std::ifstream(shipped / "scenes/game.json"));
    for (auto& o : scene["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "AssetContainer") c["m_levels"] = {"levels/level_01.json"};
    content.Write("scenes/game.json", scene.dump());

    // Inside its own mount namespace every shell is /dev/null, which cannot run.
    const std::string hide =
        "for s in /bin/sh /bin/bash /usr/bin/sh /usr/bin/bash /bin/dash /usr/bin/dash; do "
        "[ -e $s ] && mount --bind /dev/null $s; done; "
        "if /bin/sh -c true 2>/dev/null; then echo \"a shell still runs\"; exit 99; fi; ";
    // exec puts the program in the place of bash, so the exit code seen outside is its own. PATH
    // is emptied by env, which is itself still found through the old one. This text and the one
    // before it may hold no single quote, because both go inside bash -c '...'.
    const std::string run = "exec env PATH= " + std::string(ARCPARK_EXE) +
                            " --simulate-players 2 --days 2 --seed 3 --content " + content.Path().string() +
                            " --data-dir " + m_first.Path().string();
    // This bash is already running when its own file is covered, so it can still carry out the
    // rest of the commands.
    ShellRun sim = RunShell("unshare -rm bash -c '" + hide + run + "'");
    ASSERT_EQ(sim.exitCode, 0) << sim.output;
    EXPECT_NE(sim.output.find("solving the levels first"), std::string::npos) << sim.output;

    // The program's own solution lies beside the player folders, and Played passes over it because
    // no event file can be opened beneath it.
    std::ifstream solved(m_first.Path() / "simulation" / "solve.txt");
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string solution((std::istreambuf_iterator<char>(solved)), std::istreambuf_iterator<char>());
    EXPECT_NE(solution.find("level 1 stage 1: press "), std::string::npos) << solution;
    EXPECT_EQ(solution.find("level 2 "), std::string::npos) << "only the content's one level";
    const auto played = Played(m_first.Path());
    ASSERT_EQ(played.size(), 2u) << sim.output;
    std::set<std::string> names;
    for (const auto& [player, list] : played)
        for (const auto& e : list)
            names.insert(e.substr(0, e.find(' ')));
    for (const char* name : {"LEVEL_START", "STAGE_COMPL", "LEVEL_COMPL"})
        EXPECT_TRUE(names.count(name)) << "the players got as far as " << name << "\n" << sim.output;
}

// Each case must both fail and say why: the message has to name the option or file at fault, so a
// crash or an unrelated error does not pass for a refusal.
TEST_F(PlayerSimulation, RefusesOptionsItCannotUse) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--simulate-players 0", "--simulate-players expects"},
        {"--simulate-players 2 --days 0", "--days expects"},
        {"--simulate-players 2 --jobs 0", "--jobs expects"},
        {"--days 3", "work only with --simulate-players"},
        {"--simulate-players 2 --simulate-share 2/2", "--simulate-share expects"},
        {"--simulate-players 2 --solution /nonexistent/solve.txt", "/nonexistent/solve.txt: cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ShellRun run = RunShell(std::string(ARCPARK_EXE) + " " + c.args + " --data-dir '" +
                                m_first.Path().string() + "'");
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

} // namespace
