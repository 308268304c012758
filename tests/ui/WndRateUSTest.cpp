/*
 * Checks when the rating window may open and what closing or confirming it does to its schedule,
 * by moving the fixture's clock and reading the stored "rateus_next" day. ShowRateUS() returns
 * whether the window opened; its argument is false after a win, where level 99 is required, and
 * true when the player asks for it. The last test reaches it through the win window, where it
 * takes the place of an interstitial opportunity. Recorded links show whether the store page was
 * asked for.
 */
#include "ui/UiSceneFixture.h"

#include "engine/platform/Links.h"
#include "engine/ui/Graphic.h"
#include "ui/UIProc.h"
#include "ui/WndRateUS.h"

#include <chrono>

namespace {

class RatingWindow : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        Links::SetRecordOnly(true);
        Links::ClearOpened();
    }
    // Recording is a process-wide switch, so it is turned off again for the tests that follow.
    void TearDown() override {
        Links::SetRecordOnly(false);
        UiScene::TearDown();
    }
    void NextDay() { m_now += std::chrono::hours(24); }
    // Gives -1 while nothing is stored, which differs from each expected day.
    int Next() { return Preferences::GetInt("rateus_next", -1); }
    // Stars are numbered from 1, as in the scene's object names.
    float StarAlpha(int i) {
        return Obj("UI/RateUS/Panel/Stars/Star" + std::to_string(i)).GetComponent<Graphic>()->GetColor().a;
    }
};

TEST_F(RatingWindow, ClosingPostponesADayOnTheFirstThreeDaysAndEndsItLater) {
    Start();
    RunFor(0.5f);
    UIProc& ui = *UIProc::Instance();
    EXPECT_FALSE(ui.ShowRateUS(false)) << "after a win it waits for level 99";
    struct Day {
        int day;
        int nextAfterClose;
    };
    // On the first three days a close stores the day after: closed on day 1, the window may return
    // on day 2.
    const Day days[] = {{0, 1}, {1, 2}, {2, 3}};
    for (const auto& d : days) {
        SCOPED_TRACE(d.day);
        ASSERT_TRUE(ui.ShowRateUS(true));
        RunFor(0.1f);
        Tap("UI/RateUS/Panel/Close");
        EXPECT_FALSE(Visible("UI/RateUS"));
        EXPECT_EQ(Next(), d.nextAfterClose);
        EXPECT_FALSE(ui.ShowRateUS(true)) << "not again the same day";
        NextDay();
    }
    // The loop has already moved the clock to day 3, so these two steps reach day 5, past the days
    // on which a close merely postpones.
    NextDay();
    NextDay(); // day 5
    ASSERT_TRUE(ui.ShowRateUS(true));
    RunFor(0.1f);
    Input::FeedKey(KeyCode::Escape);
    Frame();
    EXPECT_FALSE(Visible("UI/RateUS"));
    EXPECT_EQ(Next(), WndRateUS::kNever);
    EXPECT_FALSE(ui.ShowRateUS(true));
    EXPECT_EQ(Last("engine", "RATE_WND_CLICK_CLOSE").params["level"], 1);
    EXPECT_TRUE(Links::Opened().empty());

    Stats::Instance().level(99);
    // The close on day 5 stored kNever, which would refuse the window at any level, so the key has
    // to go for the level to decide.
    Preferences::DeleteKey("rateus_next");
    EXPECT_TRUE(ui.ShowRateUS(false)) << "level 99 reached";
}

TEST_F(RatingWindow, ConfirmEndsTheScheduleAndOnlyFiveStarsOpenTheStore) {
    Start();
    RunFor(0.5f);
    struct Case {
        int stars;
        size_t linksOpened;
    };
    for (const Case c : {Case{3, 0}, Case{5, 1}}) {
        SCOPED_TRACE(c.stars);
        // Confirming ends the schedule, so without this the second case could not open the window.
        Preferences::DeleteKey("rateus_next");
        Links::ClearOpened();
        ASSERT_TRUE(UIProc::Instance()->ShowRateUS(true));
        RunFor(0.1f);
        // The scene is the same for both cases, so the second one also checks that the earlier
        // choice of three stars was cleared on opening.
        EXPECT_FLOAT_EQ(StarAlpha(1), WndRateUS::kDimAlpha);
        Tap("UI/RateUS/Panel/Rate");
        EXPECT_TRUE(Visible("UI/RateUS")) << "confirm waits for a star";
        Tap("UI/RateUS/Panel/Stars/Star" + std::to_string(c.stars));
        EXPECT_FLOAT_EQ(StarAlpha(c.stars), 1);
        // The star after the chosen one must stay dim: with 3 chosen, star 4 is checked. Five has
        // no star after it.
        if (c.stars < 5) {
            EXPECT_FLOAT_EQ(StarAlpha(c.stars + 1), WndRateUS::kDimAlpha);
        }
        Tap("UI/RateUS/Panel/Rate");
        EXPECT_FALSE(Visible("UI/RateUS"));
        EXPECT_EQ(Next(), WndRateUS::kNever);
        EXPECT_EQ(Links::Opened().size(), c.linksOpened);
        EXPECT_EQ(Last("engine", "RATE_WND_RATE_US").params["stars"], c.stars);
        EXPECT_EQ(Last("reporter", "click_rate_us").params["stars"], c.stars);
    }
}

// Next on the win window leads to the rating window or to a paced interstitial, never both.
TEST_F(RatingWindow, AWinShowsEitherTheRatingOrAnInterstitialOpportunity) {
    struct Case {
        int level;
        bool rating;
    };
    // The two levels lie on either side of the rating's threshold of 99.
    for (const Case c : {Case{98, false}, Case{99, true}}) {
        SCOPED_TRACE(c.level);
        Stats::Instance().level(c.level);
        Start();
        RunFor(0.3f);
        UIProc::Instance()->ShowWin(c.level, 20);
        RunFor(0.6f);
        // Collecting comes first because no-thanks appears only afterwards, beside a video offer.
        // The 20 coins, or 40 with those kept from the first case, are too few to unlock a car.
        Tap("UI/GameWin/Collect");
        RunFor(2.5f);
        // Read just before leaving the window, so the difference belongs to that one tap.
        const int opportunities = Stats::Instance().adCounter();
        Tap("UI/GameWin/NoThanks");
        EXPECT_FALSE(Visible("UI/GameWin"));
        EXPECT_EQ(Visible("UI/RateUS"), c.rating);
        EXPECT_EQ(Stats::Instance().adCounter(), opportunities + (c.rating ? 0 : 1));
        m_runner.reset();
    }
}

} // namespace
