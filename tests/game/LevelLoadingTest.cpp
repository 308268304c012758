#include "game/GameSceneFixture.h"

#include "actors/Target.h"
#include "car/Hero.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/UIProc.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

/// A copy of the shipped content whose level 2 has a value of the wrong type.
class BrokenSecondLevel {
public:
    BrokenSecondLevel() {
        fs::copy(ARCPARK_SOURCE_CONTENT_DIR, m_dir.Path() / "content", fs::copy_options::recursive);
        nlohmann::json level;
        std::string error;
        const fs::path file = m_dir.Path() / "content/levels/level_02.json";
        EXPECT_TRUE(Content::ReadJsonFile(file, level, error)) << error;
        level["children"][0]["position"] = {0, "up", 0};
        m_dir.Write("content/levels/level_02.json", level.dump());
    }
    fs::path Content() const { return m_dir.Path() / "content"; }
    static constexpr const char* kFault = "levels/level_02.json:/children/0/position/1: expected a number";

private:
    TempDir m_dir;
};

ShellRun RunArcpark(const std::string& args) {
    return RunShell("timeout 120 " + std::string(ARCPARK_EXE) + " " + args);
}

using LevelLoading = GameScene;

TEST_F(LevelLoading, StartUpBuildsOnlyTheStoredLevel) {
    Stats::Instance().level(2);
    Start();
    const AssetContainer& assets = *AssetContainer::Instance();
    ASSERT_EQ(assets.LevelCount(), 30);
    for (const LazyPrefab& level : assets.m_levels)
        EXPECT_FALSE(level.IsLoaded()) << level.Path() << " read with the scene";
    Frame();
    ASSERT_TRUE(Game::Instance()->m_levelController);
    for (int i = 0; i < assets.LevelCount(); ++i)
        EXPECT_EQ(assets.m_levels[static_cast<size_t>(i)].IsLoaded(), i == 1)
            << assets.m_levels[static_cast<size_t>(i)].Path();

    // The next level, read ahead on a worker, is built from that text on the win.
    Game::Instance()->onFinish();
    Game::Instance()->Restart(false);
    Frame();
    EXPECT_TRUE(assets.m_levels[2].IsLoaded());
    EXPECT_EQ(Game::Instance()->m_level->Name(), "Level03");
}

// A restart puts the copy made ahead on the game-over window into play: the old level leaves play at once and
// is deleted over the frames after, and the copy plays like a fresh one (a scripted stage parks).
TEST_F(LevelLoading, ARestartPlaysTheCopyMadeAheadAndTheOldLevelGoes) {
    Stats::Instance().level(3);
    Start();
    RunFor(1.0f);
    Game& game = *Game::Instance();
    SceneObject* played = game.m_level.Get();
    ASSERT_NE(played, nullptr);
    const auto waiting = [&](const std::string& name) {
        SceneObject* found = nullptr;
        for (SceneObject* root : GetScene().Roots())
            if (root->Name() == name && !root->ActiveSelf()) found = root;
        return found;
    };
    EXPECT_EQ(waiting(played->Name()), nullptr) << "nothing is copied while the level is played";

    // The game-over window: what RESTART (this level) and SKIP (the next) would load is copied.
    game.onCrash();
    game.onGameOver();
    RunFor(1.0f);
    SceneObject* ahead = waiting(played->Name());
    ASSERT_NE(ahead, nullptr) << "a copy of the level waits, out of play";
    EXPECT_NE(waiting("Level04"), nullptr) << "and one of the next";
    // Its stages wait inactive with their preview markers made, so that going into play wakes
    // only the stages it shows and creates no markers.
    const LevelController* waitingController = ahead->GetComponent<LevelController>();
    ASSERT_NE(waitingController, nullptr);
    for (const Ref<LevelPart>& part : waitingController->m_levelParts) {
        ASSERT_TRUE(part);
        EXPECT_FALSE(part->GetSceneObject().ActiveSelf()) << part->GetSceneObject().Name();
        EXPECT_EQ(part->m_shotWay.size(), static_cast<size_t>(part->m_shotPoints))
            << part->GetSceneObject().Name();
    }
    UIProc::Instance()->onClickRestart(); // what the RESTART button calls
    EXPECT_EQ(game.m_level.Get(), ahead);
    EXPECT_EQ(&ahead->GetTransform().Parent()->GetSceneObject(), &game.GetSceneObject());
    EXPECT_FALSE(played->ActiveInHierarchy()) << "the old level is out of play at once";
    EXPECT_FALSE(ahead->ActiveInHierarchy()) << "the new one goes into play a frame later";
    EXPECT_TRUE(Application::PictureHeld()) << "and the screen keeps its last picture meanwhile";
    Ref<SceneObject> old = played;
    LevelController& controller = *game.m_levelController;
    Frame(); // the button's frame
    Frame();
    EXPECT_TRUE(ahead->ActiveInHierarchy());
    // The start shows the first stage with its target and the next two without; the rest never woke.
    for (int i = 0; i < controller.GetLevelParts(); ++i) {
        const LevelPart& part = *controller.m_levelParts[static_cast<size_t>(i)];
        EXPECT_EQ(part.GetSceneObject().ActiveSelf(), i <= 2) << i;
        EXPECT_EQ(part.m_target->GetSceneObject().ActiveSelf(), i == 0) << i;
        EXPECT_EQ(part.m_shotWay.size(), static_cast<size_t>(part.m_shotPoints)) << i;
    }
    ASSERT_TRUE(controller.m_levelParts[0]->m_hero);
    for (int i = 0; i < 30 && old; ++i) {
        EXPECT_FALSE(old->ActiveInHierarchy());
        Frame();
    }
    EXPECT_FALSE(old) << "and deleted over the frames after";

    const float t = Time::TimeSinceStart();
    m_data.Write("play.txt", std::to_string(t + 0.5f) + " down 270 480\n" + std::to_string(t + 0.6f) +
                                 " move 230 480\n" + std::to_string(t + 0.9f) + " up 230 480\n");
    std::string error;
    ASSERT_TRUE(Input::StartReplay((m_data.Path() / "play.txt").string(), error)) << error;
    RunFor(3.5f);
    EXPECT_EQ(Game::Instance()->m_levelController->m_index, 1) << "the first stage parked";
}

// A skip on the game-over window and NEXT on the win window each put the copy of the next level
// made ahead into play; it starts as a fresh level does: first stage ready, the next two shown.
TEST_F(LevelLoading, SkipAndNextPlayTheCopiesOfTheNextLevel) {
    Stats::Instance().level(2);
    Start();
    RunFor(1.0f);
    Game& game = *Game::Instance();
    const auto waiting = [&](const std::string& name) {
        SceneObject* found = nullptr;
        for (SceneObject* root : GetScene().Roots())
            if (root->Name() == name && !root->ActiveSelf()) found = root;
        return found;
    };
    const auto expectFreshStart = [&](const char* name) {
        Frame(); // the button's frame, then the one that puts the level into play
        Frame();
        LevelController& controller = *game.m_levelController;
        EXPECT_EQ(game.m_level->Name(), name);
        EXPECT_EQ(controller.m_index, 0);
        EXPECT_TRUE(controller.isReady);
        for (int i = 0; i < controller.GetLevelParts(); ++i) {
            const LevelPart& part = *controller.m_levelParts[static_cast<size_t>(i)];
            EXPECT_EQ(part.GetSceneObject().ActiveSelf(), i <= 2) << name << " stage " << i;
            EXPECT_EQ(part.m_isPartActive, i == 0) << name << " stage " << i;
            EXPECT_EQ(static_cast<bool>(part.m_hero), i == 0) << name << " stage " << i;
        }
    };

    game.onCrash();
    game.onGameOver();
    RunFor(1.0f);
    SceneObject* next = waiting("Level03");
    ASSERT_NE(next, nullptr);
    game.onSkip(); // what the skip video's reward calls
    EXPECT_EQ(game.m_level.Get(), next);
    EXPECT_EQ(Stats::Instance().level(), 3);
    expectFreshStart("Level03");

    game.onFinish();
    RunFor(2.0f); // about when NEXT can first be pressed
    next = waiting("Level04");
    ASSERT_NE(next, nullptr) << "the win window copies the next level";
    UIProc::Instance()->onClickNext();
    EXPECT_EQ(game.m_level.Get(), next);
    expectFreshStart("Level04");
    RunFor(1.0f);
    for (SceneObject* root : GetScene().Roots())
        EXPECT_FALSE(root->Name().starts_with("Level")) << root->Name() << " left behind";
}

// The win window builds the next level and its copy a share per frame, read on a worker or (as
// in the browser) a file per frame: it is never built in one frame, and it is ready well within
// the window. NEXT puts the copy into play; asked for in the window's first frame, while nothing
// is built yet, it still loads the level at once.
TEST_F(LevelLoading, TheWinWindowBuildsTheNextLevelOverManyFramesAndNextIsAlwaysAtOnce) {
    for (bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "read on a worker" : "read a file per frame");
        Prefab::ClearCache();
        Prefab::SetReadAheadThreads(threads);
        Stats::Instance().level(5);
        Start();
        RunFor(1.0f);
        Game& game = *Game::Instance();
        const LazyPrefab& sixth = AssetContainer::Instance()->m_levels[5];
        ASSERT_FALSE(sixth.IsLoaded());
        game.onFinish();
        int frames = 0;
        SceneObject* copy = nullptr;
        while (!copy && frames < 600) {
            Frame();
            ++frames;
            for (SceneObject* root : GetScene().Roots()) {
                if (root->Name() == "Level06" && !root->ActiveSelf()) copy = root;
            }
            if (frames == 1) {
                EXPECT_FALSE(sixth.IsLoaded()) << "the whole level built in the window's first frame";
            }
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_GT(frames, 10) << "built and copied in a few frames only";
        EXPECT_LT(frames, 120) << "the copy is to be ready long before NEXT shows";
        RunFor(1.0f); // its copy finished
        UIProc::Instance()->onClickNext();
        EXPECT_EQ(game.m_level.Get(), copy);

        // NEXT from level 6 in the window's first frame: level 7 is not built yet.
        game.onFinish();
        Frame();
        ASSERT_FALSE(AssetContainer::Instance()->m_levels[6].IsLoaded());
        UIProc::Instance()->onClickNext();
        ASSERT_TRUE(game.m_level);
        EXPECT_EQ(game.m_level->Name(), "Level07");
        Frame(); // the button's frame, then the one that puts the level into play
        Frame();
        EXPECT_TRUE(game.m_level->ActiveSelf()) << "in play on the next frame";
        EXPECT_TRUE(game.m_levelController->isReady);
        m_runner.reset();
    }
    Prefab::SetReadAheadThreads(true);
}

// The broken level is found when the player asks for it: the run ends naming the file and the
// place, and the level on screen and the progress stay as they were.
TEST_F(LevelLoading, ABrokenNextLevelIsReportedWhenItIsNeededAndNothingIsLost) {
    BrokenSecondLevel content;
    const fs::path shipped = Content::Root();
    Content::SetRoot(content.Content());
    // NEXT at once, and NEXT after the window tried to build the level in its frames.
    for (float onTheWindow : {0.0f, 2.0f}) {
        SCOPED_TRACE(onTheWindow);
        Prefab::ClearCache();
        Stats::Instance().level(1);
        Stats::Instance().coins(7);
        Start();
        Frame();
        ASSERT_TRUE(Game::Instance()->m_levelController) << "level 1 plays";
        EXPECT_TRUE(Application::ContentFault().empty()) << Application::ContentFault();
        SceneObject* played = Game::Instance()->m_level.Get();

        Game::Instance()->onFinish();
        RunFor(onTheWindow);
        EXPECT_TRUE(Application::ContentFault().empty()) << "found when asked for, not before";
        Game::Instance()->Restart(false);
        Frame();
        EXPECT_EQ(Application::ContentFault(), BrokenSecondLevel::kFault);
        EXPECT_TRUE(Application::QuitRequested());
        EXPECT_EQ(Game::Instance()->m_level.Get(), played) << "the finished level stays on screen";
        EXPECT_EQ(Stats::Instance().level(), 2);
        EXPECT_EQ(Stats::Instance().coins(), 7);
        Application::ResetQuit();
        m_runner.reset();
    }
    Content::SetRoot(shipped);
}

// From the command line: a start that does not need the broken level plays; the checks and the
// solver still read every level and name the fault.
TEST(LevelLoadingCommandLine, EveryLevelIsReadOnlyWhereAllAreNeeded) {
    BrokenSecondLevel content;
    TempDir data;
    const std::string common =
        " --content " + content.Content().string() + " --data-dir " + data.Path().string() + "/d";
    const ShellRun play = RunArcpark("--headless --frames 60 --remote-settings ''" + common);
    EXPECT_EQ(play.exitCode, 0) << play.output;

    const ShellRun check = RunArcpark("--check-content" + common);
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_NE(check.output.find(BrokenSecondLevel::kFault), std::string::npos) << check.output;

    const ShellRun solve = RunArcpark("--solve --level 1" + common);
    EXPECT_EQ(solve.exitCode, 3) << solve.output;
    EXPECT_EQ(solve.output, std::string("arcpark: ") + BrokenSecondLevel::kFault + "\n");
}

} // namespace
