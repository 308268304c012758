/*
 * Drives the game-over window through its continue offer: the countdown, the late no-thanks
 * button, the restart button that replaces the offer, and the ways out by tap or by video. The
 * tests open the window through UIProc, or by a replayed shot that misses, then move time on in
 * small steps and read what is visible. The ad counter is read beforehand and compared as a
 * difference, since an offer that runs out or is declined must add exactly one and a continue
 * video none.
 */
#include "ui/UiSceneFixture.h"

#include "engine/services/AdNetwork.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "game/Game.h"
#include "ui/UIProc.h"
#include "ui/WndGameOver.h"

namespace {

using GameOverWindow = UiScene;

TEST_F(GameOverWindow, OfferCountsDownNoThanksComesLateAndTheEndShowsRestart) {
    Stats::Instance().bestScores(300);
    Start();
    RunFor(0.5f);
    const int opportunities = Stats::Instance().adCounter();
    UIProc::Instance()->ShowGameOver(true, 120);
    Frame();
    EXPECT_TRUE(Visible("UI/GameOver/Continue"));
    EXPECT_FALSE(Visible("UI/GameOver/Restart"));
    EXPECT_FALSE(Visible("UI/GameOver/NoThanks"));
    // The countdown lasts 5.5 s but reads 6 here, and still reads 1 with 0.05 s left: both fit a
    // remaining time rounded up.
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
    EXPECT_FALSE(Visible("UI/GameOver/NoThanks")) << "nothing is left to decline";
    EXPECT_EQ(Stats::Instance().adCounter(), opportunities + 1) << "its end is an interstitial opportunity";
}

TEST_F(GameOverWindow, NoThanksDeclinesTheRunningOfferAndGoesWithIt) {
    Start();
    RunFor(0.5f);
    const int opportunities = Stats::Instance().adCounter();
    UIProc::Instance()->ShowGameOver(true, 10);
    // Past the 1.4 s at which no-thanks appears and well before the offer's end at 5.5 s.
    RunFor(2.0f);
    Tap("UI/GameOver/NoThanks");
    EXPECT_EQ(Stats::Instance().adCounter(), opportunities + 1) << "declining is an interstitial opportunity";
    EXPECT_EQ(Last("engine", "CONTINUE_CANCEL").params["level"], 1);
    EXPECT_TRUE(Visible("UI/GameOver/Restart"));
    EXPECT_FALSE(Visible("UI/GameOver/Continue"));
    EXPECT_FALSE(Visible("UI/GameOver/NoThanks"));
    // This takes the window to 7 s after its opening, beyond the moment the countdown would have
    // run out had the tap not stopped it.
    RunFor(5.0f);
    EXPECT_FALSE(Visible("UI/GameOver/NoThanks"));
    EXPECT_EQ(Stats::Instance().adCounter(), opportunities + 1) << "the stopped countdown adds none";

    // Shown again before the first opening's no-thanks call came due: the call finds no offer.
    UIProc::Instance()->m_wndGameOver->Show(false);
    UIProc::Instance()->ShowGameOver(true, 10);
    RunFor(1.0f);
    Tap("UI/GameOver/Continue");
    UIProc::Instance()->ShowGameOver(false, 10);
    // The reopened window was accepted after 1 s, so the call due 1.4 s after that opening falls
    // into this wait. By then the window is up once more without an offer, and the button must
    // stay hidden.
    RunFor(2.0f);
    EXPECT_FALSE(Visible("UI/GameOver/NoThanks"));
}

// Level 1 has one stage: a shot swung hard to the side misses it, and the game-over window
// offers no continue, so there is nothing to decline either, at any time of its countdown.
TEST_F(GameOverWindow, AFirstStageMissShowsRestartAndNoNoThanks) {
    // Each line holds a time, an action and a position. The pointer goes down in the middle of the
    // 540x960 screen and is dragged 250 pixels to the left before its release.
    m_data.Write("play.txt", "0.50 down 270 480\n0.60 move 20 480\n0.90 up 20 480\n");
    std::string error;
    ASSERT_TRUE(Input::StartReplay((m_data.Path() / "play.txt").string(), error)) << error;
    Start();
    RunFor(3.0f);
    ASSERT_TRUE(Visible("UI/GameOver")) << "the shot missed";
    // Only 3 s have run since the start, less than the 5.5 s countdown, so its end still lies
    // ahead and is counted below.
    const int opportunities = Stats::Instance().adCounter();
    // Seventy steps of 0.1 s cover 7 s, the whole countdown and some time after it. The ASSERT
    // stops at the first bad step instead of repeating the failure.
    for (int tenth = 0; tenth < 70; ++tenth) {
        EXPECT_TRUE(Visible("UI/GameOver/Restart"));
        EXPECT_FALSE(Visible("UI/GameOver/Continue"));
        ASSERT_FALSE(Visible("UI/GameOver/NoThanks")) << "at " << tenth / 10.0f << " s";
        RunFor(0.1f);
    }
    EXPECT_EQ(Stats::Instance().adCounter(), opportunities + 1)
        << "the countdown's end is still an opportunity";
    Tap("UI/GameOver/Restart");
    EXPECT_FALSE(Visible("UI/GameOver"));
    EXPECT_EQ(Stats::Instance().restarts(), 1);
}

TEST_F(GameOverWindow, NoOfferOnTheFirstStageAndARewardedContinueClosesTheWindow) {
    Start();
    RunFor(0.5f);
    UIProc::Instance()->ShowGameOver(false, 0);
    Frame();
    EXPECT_TRUE(Visible("UI/GameOver/Restart"));
    EXPECT_FALSE(Visible("UI/GameOver/Continue"));

    UIProc::Instance()->m_wndGameOver->Show(false);
    const int opportunities = Stats::Instance().adCounter();
    UIProc::Instance()->ShowGameOver(true, 40);
    RunFor(0.3f);
    Tap("UI/GameOver/Continue");
    EXPECT_EQ(Last("engine", "CLICK_CONTINUE").params["level"], 1);
    EXPECT_EQ(Last("engine", "REWARDED_OK_CLICK_CONTINUE").params["level"], 1);
    EXPECT_EQ(Last("reporter", "video_ads_watch").params["placement"], "continue");
    EXPECT_FALSE(Visible("UI/GameOver"));
    // A value of -1 marks a countdown that is not running. The 6 s that follow outlast the full
    // 5.5 s and show that it does not end unseen behind the closed window.
    EXPECT_FLOAT_EQ(UIProc::Instance()->m_wndGameOver->m_timeShow, -1) << "the video stopped the countdown";
    RunFor(6.0f);
    EXPECT_EQ(Stats::Instance().adCounter(), opportunities)
        << "no interstitial opportunity after a continue video";
}

// Without a debug build the video plays first: the window waits for the reward.
TEST_F(GameOverWindow, ContinueHidesTheWindowOnlyWhenTheVideoHasPaid) {
    // Set before Start() and put back at the end, since the flag is static and the other tests
    // here rely on the debug build's immediate reward.
    Application::SetDebugBuild(false);
    AdNetworkSettings s;
    s.initDelay = 0.5;
    s.loadLatency = 0.2;
    s.fillRate = 1;
    s.timeoutRate = 0;
    s.bannerRefresh = 0;
    AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(s));
    Start();
    // The network is ready after 0.5 s and the video 0.2 s later, so 2 s leave ample room.
    RunFor(2.0f);
    ASSERT_TRUE(Ads::HasRewardedVideo());
    UIProc::Instance()->ShowGameOver(true, 40);
    RunFor(0.3f);
    const int opportunities = Stats::Instance().adCounter();
    Tap("UI/GameOver/Continue");
    EXPECT_TRUE(Visible("UI/GameOver")) << "the video has only started";
    EXPECT_TRUE(Visible("UI/GameOver/Restart"));
    EXPECT_FALSE(Visible("UI/GameOver/Continue"));
    // An empty event name is what Last gives when nothing of that name was logged, so no reward
    // has been paid yet.
    EXPECT_EQ(Last("engine", "REWARDED_OK_CLICK_CONTINUE").event, "");
    // The wait is built from the network's own settings, the video's length and the viewer's
    // closing delay, with one second to spare, so it holds if those defaults change.
    RunFor(s.rewardedSeconds + s.viewerCloseDelay + 1.0f);
    EXPECT_FALSE(Visible("UI/GameOver")) << "the reward closed it";
    EXPECT_EQ(Last("engine", "REWARDED_OK_CLICK_CONTINUE").params["level"], 1);
    EXPECT_EQ(Stats::Instance().adCounter(), opportunities);
    Application::SetDebugBuild(true);
}

} // namespace
