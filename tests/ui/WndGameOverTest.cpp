#include "ui/UiSceneFixture.h"

#include "game/Game.h"
#include "ui/UIProc.h"
#include "ui/WndGameOver.h"

namespace {

using GameOverWindow = UiScene;

TEST_F(GameOverWindow, OfferCountsDownNoThanksComesLateAndTheEndShowsRestart) {
    Stats::Instance().bestScores(300);
    Start();
    RunFor(0.5f);
    UIProc::Instance()->ShowGameOver(true, 120);
    Frame();
    EXPECT_TRUE(Visible("UI/GameOver/Continue"));
    EXPECT_FALSE(Visible("UI/GameOver/Restart"));
    EXPECT_FALSE(Visible("UI/GameOver/NoThanks"));
    EXPECT_EQ(TextOf("UI/GameOver/Continue/Timer/Value"), "6");
    EXPECT_EQ(TextOf("UI/GameOver/Best"), "300");
    EXPECT_EQ(TextOf("UI/GameOver/Completed"), "COMPLETED 0 %");
    RunFor(0.15f);
    const int counting = std::stoi(TextOf("UI/GameOver/Scores"));
    EXPECT_GT(counting, 0);
    EXPECT_LT(counting, 120) << "the score counts up";
    RunFor(0.4f);
    EXPECT_EQ(TextOf("UI/GameOver/Scores"), "120");

    RunFor(1.3f - 0.55f - 1.0f / 60);
    EXPECT_FALSE(Visible("UI/GameOver/NoThanks"));
    RunFor(0.15f);
    EXPECT_TRUE(Visible("UI/GameOver/NoThanks")) << "1.4 s after opening";
    RunFor(5.45f - 1.45f);
    EXPECT_TRUE(Visible("UI/GameOver/Continue"));
    EXPECT_EQ(TextOf("UI/GameOver/Continue/Timer/Value"), "1");
    RunFor(0.1f);
    EXPECT_FALSE(Visible("UI/GameOver/Continue")) << "the offer ends 5.5 s after opening";
    EXPECT_TRUE(Visible("UI/GameOver/Restart"));
    EXPECT_FLOAT_EQ(UIProc::Instance()->m_wndGameOver->m_timeShow, -1);
}

TEST_F(GameOverWindow, NoOfferOnTheFirstStageAndARewardedContinueClosesTheWindow) {
    Start();
    RunFor(0.5f);
    UIProc::Instance()->ShowGameOver(false, 0);
    Frame();
    EXPECT_TRUE(Visible("UI/GameOver/Restart"));
    EXPECT_FALSE(Visible("UI/GameOver/Continue"));

    UIProc::Instance()->m_wndGameOver->Show(false);
    UIProc::Instance()->ShowGameOver(true, 40);
    RunFor(0.3f);
    Tap("UI/GameOver/Continue");
    EXPECT_EQ(Last("engine", "CLICK_CONTINUE").params["level"], 1);
    EXPECT_EQ(Last("engine", "REWARDED_OK_CLICK_CONTINUE").params["level"], 1);
    EXPECT_EQ(Last("reporter", "video_ads_watch").params["placement"], "continue");
    EXPECT_FALSE(Visible("UI/GameOver"));
    EXPECT_FLOAT_EQ(UIProc::Instance()->m_wndGameOver->m_timeShow, -1) << "the video stopped the countdown";
}

} // namespace
