/*
 * Checks what the win window pays out and what it offers next. The cases store coins and owned
 * cars first, start the scene, open the window and tap its buttons, then compare labels, stored
 * totals and logged events. Collected coins go towards the price of the next car, and how much of
 * it is then paid decides whether the player gets the car, a video that doubles the coins or a
 * video that unlocks the car. Table tests wipe the saved state between rows, as each row must
 * begin as a new player. The last test reaches the window by playing a level.
 */
#include "ui/UiSceneFixture.h"

#include "game/RemoteDocument.h"

#include "engine/platform/Links.h"
#include "engine/render/MeshRenderer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "ui/CarUIFill.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"
#include "ui/WndShopMenu.h"

#include <string>

namespace {

/// Cars 0 to 5 owned, so the win window pays off car 6, whose base price is 500.
constexpr int kPrice = 500;
// One character for each car, starting with car 0, and 1 for owned. The stored mask keeps this
// short form until a car is unlocked; then it reads back at the full 15 characters.
const char* const kSixOwned = "111111";

class WinWindow : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        // Links are recorded for the tests to read back. The record is static, so it is emptied
        // here to keep an earlier test's links out of the counts.
        Links::SetRecordOnly(true);
        Links::ClearOpened();
    }
    /// The shipped scene with `coins` stored, after a level that paid `levelCoins`.
    void OpenWin(int coins, int levelCoins, int level = 2) {
        // The stats are filled before Start(), so the scene comes up with this player's progress
        // and the window picks car 6 as the one to pay off.
        Stats& stats = Stats::Instance();
        stats.ShopMask(kSixOwned);
        stats.coins(coins);
        stats.level(level);
        Start();
        RunFor(0.3f);
        UIProc::Instance()->ShowWin(level, levelCoins);
        RunFor(0.6f); // the collect button has popped in
    }
    /// A fresh player for the next case of a table.
    void Reset() {
        // The scene ends before the state it works with is cleared. Deleting the preferences
        // matters as well as resetting the stats: the mark that the social button was pressed is
        // stored there and would hide the button in later rows.
        m_runner.reset();
        Prefab::ClearCache();
        Preferences::DeleteAll();
        Stats::Reset();
    }
    WndGameWin& Win() { return *UIProc::Instance()->m_wndGameWin; }
    void TapOn(const Ref<SceneObject>& o) {
        // The ASSERT leaves only this helper, not the test that called it, so the caller carries
        // on without the tap and its later checks may fail too.
        ASSERT_TRUE(o && o->ActiveInHierarchy()) << (o ? o->Name() : "missing") << " is not shown";
        Tap(*o);
    }
    // A missing object and a hidden one both give false, so EXPECT_FALSE on this does not prove
    // that the object exists.
    static bool Shown(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
    int CarCoinsText() { return std::stoi(Win().m_txtCarCoins->GetText()); }
    /// Runs on, checking every frame that the coins still needed never read below zero.
    void RunCheckingCoinsText(float seconds) {
        // Advances one headless frame at a time because the label changes while the coins fly. A
        // check at the end alone would miss a value that dips below zero and comes back.
        for (float t = 0; t < seconds; t += App::kHeadlessFrameTime) {
            Frame();
            ASSERT_GE(CarCoinsText(), 0) << "at " << t << " s";
        }
    }
};

TEST_F(WinWindow, CollectPaysTowardsTheNextCarAndOffersOneVideo) {
    // Next follows a car that is fully paid, Double a small share of the price and Unlock a large
    // one.
    enum class Offer { Next, Double, Unlock };
    struct Case {
        const char* name;
        int stored, levelCoins;
        const char* collectText;
        int storedAfter;
        Offer offer;
        int coinsIn, spent; ///< the collect event's amounts: coins paid, a car's price paid off
    };
    // Traced against the price of 500: 465 + 30 = 495 is 5 short, so 35 are paid and the car is
    // bought; 480 + 30 = 510 is over, so only 20 are paid. Both leave 0 stored. 100 + 30 = 130 is
    // 26 % and brings the double offer, 330 + 30 = 360 is 72 % and brings the unlock.
    const Case cases[] = {
        {"5 short of the price: topped up and unlocked", 465, 30, "35", 0, Offer::Next, 35, kPrice},
        {"over the price: cut down and unlocked", 480, 30, "20", 0, Offer::Next, 20, kPrice},
        {"a quarter paid: double offered", 100, 30, "30", 130, Offer::Double, 30, 0},
        {"72 % paid: unlock offered", 330, 30, "30", 360, Offer::Unlock, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWin(c.stored, c.levelCoins);
        WndGameWin& win = Win();
        EXPECT_EQ(win.m_carPrice, kPrice);
        EXPECT_EQ(win.m_txtCoins->GetText(), c.collectText);
        // The doubled amount comes from the level's coins, not from the adjusted sum on the
        // collect button: 60 in the first row, although that button says 35.
        EXPECT_EQ(win.m_txtCoinsX2->GetText(), std::to_string(2 * c.levelCoins));
        EXPECT_EQ(CarCoinsText(), kPrice - c.stored);
        ASSERT_TRUE(win.m_unlockedCar) << "the preview of car 6";

        TapOn(win.m_btnCoins);
        EXPECT_FALSE(Shown(win.m_btnCoins));
        RunCheckingCoinsText(2.5f);

        Stats& stats = Stats::Instance();
        const bool unlocked = c.offer == Offer::Next;
        EXPECT_EQ(stats.coins(), c.storedAfter);
        EXPECT_EQ(Shown(win.m_btnNext), unlocked);
        EXPECT_EQ(Shown(win.m_btnNoThanks), !unlocked);
        EXPECT_EQ(Shown(win.m_btnCoinsX2), c.offer == Offer::Double);
        EXPECT_EQ(Shown(win.m_btnCarUnlock), c.offer == Offer::Unlock);
        EXPECT_EQ(Shown(win.m_txtCarUnlocked), unlocked);
        EXPECT_EQ(Shown(win.m_confetti), unlocked);
        // An unlocked car needs nothing more, even though the stored coins are back at 0.
        // Otherwise the label shows the rest: 500 - 130 = 370 or 500 - 360 = 140.
        EXPECT_EQ(CarCoinsText(), unlocked ? 0 : kPrice - c.storedAfter) << "every coin has landed";
        EXPECT_EQ(stats.Skin(), unlocked ? 6 : 0);
        EXPECT_EQ(stats.ShopMask(), unlocked ? "111111100000000" : kSixOwned);
        EXPECT_EQ(stats.SkinToOpen(), unlocked ? 7 : 6);
        // The whole parameter object is compared, so an added or missing key fails as well as a
        // wrong amount.
        EXPECT_EQ(Last("engine", "GET_COINS").params,
                  nlohmann::json({{"level", 2}, {"coins", c.coinsIn}, {"spent", c.spent}, {"day", 0}}));

        if (c.offer == Offer::Double) {
            TapOn(win.m_btnCoinsX2);
            RunCheckingCoinsText(2.5f);
            // The video pays twice the level's coins on top of what was collected: 130 + 60 = 190,
            // three times the level's 30 in all.
            EXPECT_EQ(stats.coins(), c.storedAfter + 2 * c.levelCoins) << "doubled on top of the collected";
            EXPECT_FALSE(Shown(win.m_btnCoinsX2));
            EXPECT_FALSE(Shown(win.m_btnNoThanks));
            EXPECT_TRUE(Shown(win.m_btnNext));
            EXPECT_EQ(Last("reporter", "video_ads_watch").params["placement"], "x2_win");
            EXPECT_EQ(Last("engine", "REWARDED_OK_GET_COINS_X2").params,
                      nlohmann::json({{"level", 2}, {"coins", 2 * c.levelCoins}, {"spent", 0}, {"day", 0}}));
        }
        if (c.offer == Offer::Unlock) {
            TapOn(win.m_btnCarUnlock);
            RunCheckingCoinsText(2.5f);
            // The video supplies the missing 500 - 360 = 140 and the full price is then spent,
            // which leaves nothing stored.
            EXPECT_EQ(stats.coins(), 0);
            EXPECT_EQ(stats.Skin(), 6) << "the video unlocks the car whatever the coins";
            EXPECT_EQ(stats.ShopMask(), "111111100000000");
            EXPECT_TRUE(Shown(win.m_txtCarUnlocked));
            EXPECT_TRUE(Shown(win.m_btnNext));
            EXPECT_EQ(Last("reporter", "video_ads_watch").params["placement"], "car");
            EXPECT_EQ(Last("engine", "REWARDED_OK_GET_CAR").params,
                      nlohmann::json(
                          {{"level", 2}, {"coins", kPrice - c.storedAfter}, {"spent", kPrice}, {"day", 0}}))
                << "the video pays the coins still missing and turns the price into the car";
        }
        Reset();
    }
}

// A player taps COLLECT twice, or again once the coins have flown: neither tap may start the
// double-coins video, and a finger already down when the offer pops in does not take it either.
TEST_F(WinWindow, TapsMeantForCollectNeverStartTheVideo) {
    OpenWin(100, 30);
    WndGameWin& win = Win();
    // Taken while the button is still shown, because the later taps aim at this place after it has
    // gone. For the same reason tapAt works on a position and not on an object.
    const Vec2 collect = CentreOf(*win.m_btnCoins);
    auto tapAt = [&](Vec2 p) {
        Input::FeedPointer(PointerAction::Down, p.x, p.y);
        // A frame runs between down and up, so the press and the release are seen as two separate
        // events.
        Frame();
        Input::FeedPointer(PointerAction::Up, p.x, p.y);
        Frame();
    };
    tapAt(collect);
    EXPECT_FALSE(Shown(win.m_btnCoins));
    RunFor(0.1f);
    tapAt(collect); // the double tap
    RunFor(2.0f);
    ASSERT_TRUE(Shown(win.m_btnCoinsX2));
    tapAt(collect); // a late third tap where COLLECT was
    // The event would be logged by a tap on the double offer, so an empty one means the button
    // never took the press. The 130 coins below show that the second tap did not pay again.
    EXPECT_EQ(Last("engine", "GET_COINS_X2").event, "") << "no video asked for";
    EXPECT_EQ(Stats::Instance().coins(), 130) << "paid once";
    EXPECT_TRUE(Shown(win.m_btnCoinsX2));

    // Over the offer's place before it appears, released after: a press that began on nothing.
    Reset();
    OpenWin(100, 30);
    // The offer is still hidden here, yet its place is already known, so the finger can rest on it
    // before it appears.
    const Vec2 offer = CentreOf(*Win().m_btnCoinsX2);
    tapAt(CentreOf(*Win().m_btnCoins));
    Input::FeedPointer(PointerAction::Down, offer.x, offer.y);
    Frame();
    RunFor(2.0f);
    ASSERT_TRUE(Shown(Win().m_btnCoinsX2));
    Input::FeedPointer(PointerAction::Up, offer.x, offer.y);
    Frame();
    EXPECT_EQ(Last("engine", "GET_COINS_X2").event, "");
    TapOn(Win().m_btnCoinsX2);
    EXPECT_EQ(Last("engine", "GET_COINS_X2").params["level"], 2) << "a press that begins on it works";
}

// The reward label shows what the window has paid, so a doubled reward reads as such.
TEST_F(WinWindow, RewardLabelShowsWhatWasPaid) {
    struct Case {
        const char* name;
        int stored, levelCoins;
        bool video;
        const char* before;
        const char* afterCollect;
        const char* afterVideo;
    };
    // The label adds up payments: 22 + 44 = 66 after the double, and 30 + 140 = 170 after the car
    // video, which pays the 500 - 360 still missing. In the second row the top-up of 5 makes 35,
    // and with the car bought there is no video and no third text.
    const Case cases[] = {
        {"collected, then doubled", 100, 22, true, "22", "22", "66"},
        {"topped up to the price", 465, 30, false, "30", "35", nullptr},
        {"the car video pays what was missing", 330, 30, true, "30", "30", "170"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWin(c.stored, c.levelCoins);
        WndGameWin& win = Win();
        EXPECT_EQ(win.m_txtCoinsMoreReward->GetText(), c.before);
        TapOn(win.m_btnCoins);
        RunFor(2.5f);
        EXPECT_EQ(win.m_txtCoinsMoreReward->GetText(), c.afterCollect);
        if (c.video) {
            // The row does not name its video: 122 of 500 paid brings up the double offer, 360 of
            // 500 the unlock, and whichever is shown gets the tap.
            TapOn(Shown(win.m_btnCoinsX2) ? win.m_btnCoinsX2 : win.m_btnCarUnlock);
            RunFor(2.5f);
            EXPECT_EQ(win.m_txtCoinsMoreReward->GetText(), c.afterVideo);
        }
        Reset();
    }
}

TEST_F(WinWindow, PreviewFillAndCoinsNeededFollowTheStoredCoins) {
    struct Case {
        int stored;
        // The expected values lie on two lines. Up to 90 % paid the fill grows slowly, 0.45 * 0.7
        // / 0.9 = 0.35; beyond that it rises three times as fast as the share, 0.7 + 3 * 0.05 =
        // 0.85 at 95 %. Nothing caps it at 1: 520 coins are 104 % and give 1.12.
        float fill;
        // This one does stop at zero: with 520 stored the label reads 0, not -20.
        int needed;
    };
    // 45 %, 90 %, 95 % and 100 % paid; coins from the shop's videos can pass the price.
    const Case cases[] = {
        {225, 0.35f, 275}, {450, 0.7f, 50}, {475, 0.85f, 25}, {500, 1.0f, 0}, {520, 1.12f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        OpenWin(c.stored, 20);
        WndGameWin& win = Win();
        EXPECT_NEAR(WndGameWin::GetVisibleFactor(static_cast<float>(c.stored) / kPrice), c.fill, 1e-5f);
        ASSERT_TRUE(win.m_unlockedCar);
        auto meshes = win.m_unlockedCar->GetComponentsInChildren<MeshRenderer>();
        ASSERT_FALSE(meshes.empty());
        // The factor was checked on its own above; this makes sure that it reached the material of
        // every mesh of the preview, not just the first.
        for (MeshRenderer* m : meshes) {
            EXPECT_EQ(m->GetMaterial().GetShader()->Name(), "Fill");
            EXPECT_NEAR(m->GetMaterial().GetFloat("_Fill"), c.fill, 1e-5f);
        }
        EXPECT_EQ(CarCoinsText(), c.needed);
        Reset();
    }
}

TEST_F(WinWindow, SocialPageButtonFromLevelFiveUntilPressed) {
    OpenWin(0, 20, 4);
    EXPECT_FALSE(Shown(Win().m_instagram)) << "level 4";
    Reset();

    OpenWin(0, 20, 5);
    ASSERT_TRUE(Shown(Win().m_instagram));
    TapOn(Win().m_instagram);
    ASSERT_EQ(Links::Opened().size(), 1u);
    EXPECT_EQ(Links::Opened()[0], "https://www.instagram.com/arcpark.game/");
    EXPECT_TRUE(Preferences::HasKey("instagram_pressed"));
    EXPECT_FALSE(Shown(Win().m_instagram));
    // The press is logged in both places, and as the last event of each.
    EXPECT_EQ(Names("main").back(), "click_instargam");
    EXPECT_EQ(Names("reporter").back(), "click_instargam");
    // Opened again in the same run at a level that would show the button, so only the stored press
    // can be what hides it.
    UIProc::Instance()->ShowWin(5, 20);
    EXPECT_FALSE(Shown(Win().m_instagram)) << "never again once pressed";
}

TEST_F(WinWindow, SocialPageFromRemoteSettingsOnlyWhenItIsAWebAddress) {
    struct Case {
        const char* remote;
        const char* opened;
    };
    const Case cases[] = {{"https://social.example/arcpark", "https://social.example/arcpark"},
                          {"javascript:alert(1)", "https://www.instagram.com/arcpark.game/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote);
        // Put in place before the scene starts. The first row's address is used as given; the
        // second is not a web address, so the button falls back to the built-in page.
        UseRemoteDocument(m_data, {{"url_instargam", c.remote}});
        OpenWin(0, 20, 5);
        Links::ClearOpened();
        TapOn(Win().m_instagram);
        ASSERT_EQ(Links::Opened().size(), 1u);
        EXPECT_EQ(Links::Opened()[0], c.opened);
        Reset();
    }
    // Reset() does not touch the remote settings, so they are shut down here or the last row's
    // document would remain for the tests that follow.
    RemoteSettings::Shutdown();
}

TEST_F(WinWindow, EveryCarOwnedOffersOnlyNext) {
    // Set by hand and not through OpenWin, which would write the mask with six cars over it.
    Stats::Instance().ShopMask(std::string(15, '1'));
    Start();
    RunFor(0.3f);
    UIProc::Instance()->ShowWin(3, 20);
    RunFor(0.6f);
    WndGameWin& win = Win();
    EXPECT_TRUE(Shown(win.m_btnNext));
    EXPECT_FALSE(Shown(win.m_btnCoins));
    EXPECT_FALSE(Shown(win.m_carCoins));
    EXPECT_FALSE(win.m_unlockedCar) << "no car left to preview";
}

// Level 1 played from a fresh start by a pointer script: the win window it opens pays into the
// store, and its next button loads level 2.
TEST_F(WinWindow, PlayedLevelPaysThroughTheWindowAndLeadsOn) {
    // A press and release on one spot with no move between them, in contrast to a swung shot. The
    // script must be loaded before Start() so that its first time is not missed.
    m_data.Write("play.txt", "0.50 down 270 480\n0.90 up 270 480\n");
    std::string error;
    ASSERT_TRUE(Input::StartReplay((m_data.Path() / "play.txt").string(), error)) << error;
    Start();
    RunFor(3.5f);
    WndGameWin& win = Win();
    ASSERT_TRUE(win.IsVisible()) << "level 1 parked";
    // The stored level has already moved on when the window opens, while its title still names
    // level 1, so the two are expected to differ by one.
    EXPECT_EQ(Stats::Instance().level(), 2) << "level 2 is reached";
    EXPECT_EQ(win.m_txtComplete->GetText(), "LEVEL 1\nCOMPLETED!")
        << "the window names the level just played";
    const int levelCoins = win.m_totalCoins;
    EXPECT_GT(levelCoins, 0);
    EXPECT_EQ(win.m_carPrice, 200) << "car 1 is paid off first";
    TapOn(win.m_btnCoins);
    RunFor(2.5f);
    EXPECT_EQ(Stats::Instance().coins(), levelCoins);
    EXPECT_EQ(CarCoinsText(), 200 - levelCoins);
    // With a price of 200 the share paid in per cent is half the coins, hence the division by 2 in
    // the message.
    EXPECT_TRUE(Shown(win.m_btnCoinsX2)) << (levelCoins / 2) << " % paid";
    TapOn(win.m_btnNoThanks);
    Frame();
    EXPECT_FALSE(win.IsVisible());
    EXPECT_EQ(Stats::Instance().level(), 2);
    // The number of stages tells that the new level has really been loaded, which the stored level
    // cannot, as it was 2 before the tap.
    EXPECT_EQ(Game::Instance()->m_levelController->GetLevelParts(), 3) << "level 2 is loaded";
}

} // namespace
