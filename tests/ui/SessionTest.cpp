#include "ui/UiSceneFixture.h"

#include "engine/ui/CanvasGroup.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"

#include <algorithm>

namespace {

class Session : public UiScene {
protected:
    /// A finger on the playfield, dragged `dragX` pixels sideways, held a moment and lifted.
    void Shoot(float dragX) {
        const Vec2 c(270, 560);
        Input::FeedPointer(PointerAction::Down, c.x, c.y);
        RunFor(0.1f);
        Input::FeedPointer(PointerAction::Move, c.x + dragX, c.y);
        RunFor(0.3f);
        Input::FeedPointer(PointerAction::Up, c.x + dragX, c.y);
        Frame();
    }
    long Count(const std::string& sink, const std::string& name) {
        auto n = Names(sink);
        return std::count(n.begin(), n.end(), name);
    }
};

// One player's first minutes, every step a tap or a drag: the menu, a parked level, the win
// window, the next level, a crash, the game-over window and a restart.
TEST_F(Session, MenuPlayParkWinNextCrashGameOverRestart) {
    Start();
    RunFor(0.5f);
    ASSERT_TRUE(Visible("UI/MainMenu"));
    Tap("UI/MainMenu/Play");
    EXPECT_FALSE(Visible("UI/MainMenu"));

    Shoot(0); // level 1 is one straight stage
    RunFor(2.5f);
    ASSERT_TRUE(Visible("UI/GameWin")) << "parked: the level is won";
    EXPECT_EQ(Stats::Instance().level(), 2);
    EXPECT_EQ(TextOf("UI/GameWin/Complete"), "LEVEL 1\nCOMPLETED!");
    EXPECT_EQ(Obj("UI/GameUI").GetComponent<CanvasGroup>()->Alpha(), 0)
        << "the display is hidden under the window";
    EXPECT_EQ(Last("main", "LEVEL_COMPL").params, nlohmann::json({{"level", "1"}, {"day", "0"}}));
    EXPECT_EQ(Last("reporter", "level_finish").params["result"], "win");
    const int levelCoins = UIProc::Instance()->m_wndGameWin->m_totalCoins;

    RunFor(0.5f); // the collect button pops in
    Tap("UI/GameWin/Collect");
    RunFor(2.5f);
    const int coins = Stats::Instance().coins();
    EXPECT_EQ(coins, levelCoins) << "the level's coins go towards the first car";
    const int opportunities = Stats::Instance().adCounter();
    Tap("UI/GameWin/NoThanks"); // the double-coins video is declined
    RunFor(0.5f);
    EXPECT_EQ(Stats::Instance().adCounter(), opportunities + 1)
        << "no rating window: an interstitial opportunity";
    EXPECT_FALSE(Visible("UI/GameWin"));
    EXPECT_EQ(Obj("UI/GameUI").GetComponent<CanvasGroup>()->Alpha(), 1);
    EXPECT_TRUE(Visible("UI/MainMenu"));
    EXPECT_FALSE(Visible("UI/RateUS")) << "the rating waits for level 99";
    EXPECT_EQ(Game::Instance()->m_levelController->GetLevelParts(), 3) << "level 2 is loaded";
    EXPECT_EQ(TextOf("UI/GameUI/ProgressBar/LevelCurrent/Number"), "2");
    EXPECT_EQ(Last("engine", "LEVEL_START").params, nlohmann::json({{"level", 2}, {"day", 0}}));

    Shoot(-250); // hard left, into the houses
    RunFor(3.0f);
    ASSERT_TRUE(Visible("UI/GameOver")) << "crashed: game over";
    EXPECT_EQ(Obj("UI/GameUI").GetComponent<CanvasGroup>()->Alpha(), 0);
    EXPECT_FALSE(Visible("UI/MainMenu"));
    EXPECT_TRUE(Visible("UI/GameOver/Restart")) << "no continue on the first stage";
    EXPECT_EQ(Last("engine", "LEVEL_FAIL").params, nlohmann::json({{"level", 2}, {"stage", 0}, {"day", 0}}));
    EXPECT_EQ(Last("reporter", "level_finish").params["result"], "lose");

    Tap("UI/GameOver/Restart");
    RunFor(0.3f);
    EXPECT_FALSE(Visible("UI/GameOver"));
    EXPECT_EQ(Obj("UI/GameUI").GetComponent<CanvasGroup>()->Alpha(), 1);
    EXPECT_TRUE(Visible("UI/MainMenu"));
    EXPECT_EQ(Stats::Instance().restarts(), 1);
    EXPECT_EQ(Count("engine", "LEVEL_START"), 3) << "level 1, level 2, level 2 again";

    // What was stored survives the next start.
    m_runner.reset();
    Stats::Reset();
    EXPECT_EQ(Stats::Instance().level(), 2);
    EXPECT_EQ(Stats::Instance().coins(), coins);
}

} // namespace
