#include "game/GameSceneFixture.h"

#include "actors/Character.h"
#include "actors/Target.h"
#include "engine/render/Animator.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <algorithm>

namespace {

using FullLevel = GameScene;

// The night level's four stages, played by a pointer script as a player would: press, drag the
// arc around what blocks the straight way (right, straight, right, left), let go, and wait for
// the next stage to be ready.
TEST_F(FullLevel, ScriptedPlayParksEveryStageAndReportsTheWin) {
    Stats::Instance().level(3);
    // The sideways drags, counted from x = 270, are -40, 0, -45 and +45 pixels.
    m_data.Write("play.txt", "0.50 down 270 480\n0.60 move 230 480\n0.90 up 230 480\n"
                             "3.90 down 270 480\n4.30 up 270 480\n"
                             "7.30 down 270 480\n7.40 move 225 480\n7.70 up 225 480\n"
                             "10.70 down 270 480\n10.80 move 315 480\n11.10 up 315 480\n");
    std::string error;
    ASSERT_TRUE(Input::StartReplay((m_data.Path() / "play.txt").string(), error)) << error;
    Start();
    // Ends between the third release at 7.70 s and the fourth press at 10.70 s.
    RunFor(10.0f);
    LevelController& level = *Game::Instance()->m_levelController;
    EXPECT_EQ(level.GetLevelParts(), 4);
    EXPECT_EQ(level.m_index, 3) << "three stages parked, the last one ready";
    EXPECT_EQ(LevelController::passengers.size(), 3u) << "one passenger picked up at each";
    // A copy from before the last shot, to compare with the figures at the end.
    const std::vector<int> picked = LevelController::passengers;
    RunFor(4.0f);

    const auto engine = Names("engine");
    EXPECT_EQ(std::count(engine.begin(), engine.end(), "STAGE_COMPL"), 4);
    EXPECT_EQ(std::count(engine.begin(), engine.end(), "STAGE_FAIL"), 0);
    EXPECT_EQ(Last("engine", "LEVEL_START").params, nlohmann::json({{"level", 3}, {"day", 0}}));
    EXPECT_EQ(Last("main", "LEVEL_COMPL").params, nlohmann::json({{"level", "3"}, {"day", "0"}}));
    EXPECT_EQ(Last("reporter", "level_finish").params["result"], "win");
    SceneObject* win = GetScene().Find("UI/GameWin");
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->ActiveInHierarchy());

    Target& last = *level.CurrentPart()->m_target;
    ASSERT_TRUE(last.m_isLast);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        SceneObject& figure = *last.m_exitPoints[i];
        EXPECT_TRUE(figure.ActiveInHierarchy()) << "the passengers got out at the end";
        EXPECT_EQ(figure.GetComponent<Animator>()->CurrentState(), "idle");
        Character& c = *figure.GetComponent<Character>();
        // The passenger number is an index into m_objects, so position i in the list must match
        // exit point i.
        EXPECT_TRUE(c.m_objects[static_cast<size_t>(picked[i])]->ActiveSelf())
            << "the one picked up at stage " << i;
    }
}

// A touch the system takes in the middle of an aim (a gesture, an incoming call) launches
// nothing: the stage stays ready, and the next press and release of level 1's straight shot parks.
TEST_F(FullLevel, ACancelledAimLaunchesNothingAndTheStageStaysReady) {
    m_data.Write("play.txt", "0.50 down 270 480\n0.60 move 300 480\n0.70 cancel 300 480\n0.80 up 300 480\n"
                             "3.00 down 270 480\n3.30 up 270 480\n");
    std::string error;
    ASSERT_TRUE(Input::StartReplay((m_data.Path() / "play.txt").string(), error)) << error;
    Start();
    RunFor(2.9f);
    LevelController& level = *Game::Instance()->m_levelController;
    EXPECT_FALSE(Game::Instance()->m_isPressed);
    EXPECT_TRUE(level.isReady) << "no shot was taken";
    EXPECT_TRUE(level.CurrentPart()->IsReady()) << "the stage still aims";
    EXPECT_EQ(Stats::Instance().level(), 1);
    RunFor(3.0f);
    EXPECT_EQ(Stats::Instance().level(), 2) << "the next tap's straight shot parked level 1";
}

} // namespace
