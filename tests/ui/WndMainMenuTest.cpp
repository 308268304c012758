/*
 * Plays the main menu as a player would, by taps and fed keys on a started scene, then checks what
 * shows, what is stored and which events were reported. Each test calls Start itself, so values
 * put into Stats beforehand are there when the menu first appears. The scene is read by object
 * path, while settings, links and sound state are read from shared objects that outlive one scene.
 */
#include "ui/UiSceneFixture.h"

#include "engine/platform/Links.h"
#include "engine/ui/Toggle.h"
#include "ui/UIProc.h"
#include "ui/WndMainMenu.h"
#include "ui/WndRateUS.h"

namespace {

using MainMenu = UiScene;

TEST_F(MainMenu, SwitchesStoreTheirStateAndMuteAtOnceAndAtTheNextStart) {
    Stats::Instance().coins(125);
    Start();
    RunFor(0.5f);
    EXPECT_EQ(TextOf("UI/MainMenu/Coins/Value"), "125");
    EXPECT_FALSE(Visible("UI/MainMenu/Settings"));
    Tap("UI/MainMenu/SettingsButton");
    ASSERT_TRUE(Visible("UI/MainMenu/Settings"));
    EXPECT_EQ(Last("engine", "click_SETTINGS").event, "click_SETTINGS");

    Tap("UI/MainMenu/Settings/Sound/Toggle");
    EXPECT_TRUE(Stats::Instance().muteSFX());
    EXPECT_TRUE(SoundsMan::IsMuted());
    EXPECT_FALSE(Stats::Instance().muteVibro());
    Tap("UI/MainMenu/Settings/Vibration/Toggle");
    EXPECT_TRUE(Stats::Instance().muteVibro());
    EXPECT_FALSE(Haptics::IsEnabled());
    Tap("UI/MainMenu/Settings/Sound/Toggle");
    EXPECT_FALSE(Stats::Instance().muteSFX());
    EXPECT_FALSE(SoundsMan::IsMuted());
    // This third tap leaves the sound muted again, so both flags are stored as muted when the
    // scene is torn down.
    Tap("UI/MainMenu/Settings/Sound/Toggle");

    // The next start applies what was stored, and the switches show it.
    m_runner.reset();
    // These two states are static and outlive the scene. Setting them back first means the checks
    // below pass only if the new start applies the stored flags.
    SoundsMan::MuteSFX(false);
    Haptics::SetEnabled(true);
    Start();
    RunFor(0.5f);
    EXPECT_TRUE(SoundsMan::IsMuted());
    EXPECT_FALSE(Haptics::IsEnabled());
    // A switch that is on means muted, not audible.
    EXPECT_TRUE(Obj("UI/MainMenu/Settings/Sound/Toggle").GetComponent<Toggle>()->IsOn());
    EXPECT_TRUE(Obj("UI/MainMenu/Settings/Vibration/Toggle").GetComponent<Toggle>()->IsOn());
}

TEST_F(MainMenu, PlayHidesTheMenuOnceAndRateUsFallsBackToTheStorePage) {
    // The list of opened links is shared: it is cleared so that the single entry expected below is
    // this test's own, and recording is switched off again at the end.
    Links::SetRecordOnly(true);
    Links::ClearOpened();
    Start();
    RunFor(0.5f);
    Tap("UI/MainMenu/SettingsButton");
    // Must come before the tap: without it the same button opens the rating window, as the next
    // test shows.
    Preferences::SetInt("rateus_next", 999999999);
    Tap("UI/MainMenu/Settings/RateUs");
    EXPECT_FALSE(Visible("UI/RateUS"));
    ASSERT_EQ(Links::Opened().size(), 1u) << "the schedule has ended: the store page opens directly";
    EXPECT_EQ(Last("engine", "click_SETTINGS_RATE_US").params, nlohmann::json({{"level", 1}, {"day", 0}}));

    Tap("UI/MainMenu/Play");
    EXPECT_FALSE(Visible("UI/MainMenu"));
    // A hidden menu asked to hide again runs no hook: the settings panel it would close stays open.
    Obj("UI/MainMenu/Settings").SetActive(true);
    UIProc::Instance()->ShowMainMenu(false);
    // ActiveSelf reads the panel's own flag, which can stay set while its parent is hidden.
    EXPECT_TRUE(Obj("UI/MainMenu/Settings").ActiveSelf());
    EXPECT_FALSE(Visible("UI/MainMenu"));
    UIProc::Instance()->ShowMainMenu(true);
    EXPECT_FALSE(Obj("UI/MainMenu/Settings").ActiveSelf()) << "showing closes the settings panel";
    Tap("UI/MainMenu/SettingsButton");
    ASSERT_TRUE(Obj("UI/MainMenu/Settings").ActiveSelf());
    UIProc::Instance()->ShowMainMenu(true);
    EXPECT_FALSE(Obj("UI/MainMenu/Settings").ActiveSelf()) << "showing a shown menu runs its hook again";
    Links::SetRecordOnly(false);
}

// The settings panel never stays open behind a window opened over the menu.
TEST_F(MainMenu, OpeningAnyWindowClosesTheSettingsPanel) {
    Start();
    RunFor(0.5f);
    Tap("UI/MainMenu/SettingsButton");
    ASSERT_TRUE(Visible("UI/MainMenu/Settings"));
    Tap("UI/MainMenu/Settings/RateUs");
    EXPECT_TRUE(Visible("UI/RateUS"));
    EXPECT_FALSE(Visible("UI/MainMenu/Settings")) << "behind the rating window";
    UIProc::Instance()->m_wndRateUS->CloseMe();

    Tap("UI/MainMenu/SettingsButton");
    ASSERT_TRUE(Visible("UI/MainMenu/Settings"));
    Tap("UI/MainMenu/Shop");
    EXPECT_TRUE(Visible("UI/Shop"));
    EXPECT_FALSE(Visible("UI/MainMenu/Settings")) << "behind the shop";
}

TEST_F(MainMenu, EnterPlaysAndEscapeDeclinesTheContinueOffer) {
    Start();
    RunFor(0.5f);
    Input::FeedKey(KeyCode::Return);
    Frame();
    EXPECT_FALSE(Visible("UI/MainMenu"));
    UIProc::Instance()->ShowGameOver(true, 10);
    RunFor(1.5f);
    ASSERT_TRUE(Visible("UI/GameOver/NoThanks"));
    Input::FeedKey(KeyCode::Escape);
    Frame();
    // Declining keeps the window open and swaps the offer for the restart button, so the next
    // Enter restarts instead of playing.
    EXPECT_TRUE(Visible("UI/GameOver/Restart"));
    EXPECT_FALSE(Visible("UI/GameOver/Continue"));
    EXPECT_EQ(Last("engine", "CONTINUE_CANCEL").event, "CONTINUE_CANCEL");
    Input::FeedKey(KeyCode::Return);
    Frame();
    EXPECT_FALSE(Visible("UI/GameOver")) << "Enter restarts";
    EXPECT_TRUE(Visible("UI/MainMenu"));
}

} // namespace
