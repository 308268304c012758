/*
 * Connects the game's signals and the interface's buttons to the windows, and starts the outside
 * services. Awake claims the instance slot and subscribes; Start then sets up analytics and ads
 * and puts the windows in their opening state. After that control runs both ways: signals from
 * Game and LevelController open windows or update the display, while the onClick methods close
 * windows and call back into Game, some of them only after a rewarded video. Most references are
 * tested before use, so a scene may leave windows out.
 */
#include "ui/UIProc.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Canvas.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "persistence/RemoteValues.h"
#include "persistence/Stats.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/EventReporter.h"
#include "services/SocialSdkMan.h"
#include "ui/BannerCover.h"
#include "ui/GameUI.h"
#include "ui/Window.h"
#include "ui/WndGameOver.h"
#include "ui/WndGameWin.h"
#include "ui/WndMainMenu.h"
#include "ui/WndMessage.h"
#include "ui/WndRateUS.h"
#include "ui/WndShopMenu.h"

REGISTER_TYPE(UIProc);

void UIProc::Reflect(TypeBuilder<UIProc>& t) {
    t.Field("m_OutTo", &UIProc::m_OutTo)
        .Field("m_txtDebug", &UIProc::m_txtDebug)
        .Field("m_gameUI", &UIProc::m_gameUI)
        .Field("m_game", &UIProc::m_game)
        .Field("m_mainMenu", &UIProc::m_mainMenu)
        .Field("m_wndGameOver", &UIProc::m_wndGameOver)
        .Field("m_wndGameWin", &UIProc::m_wndGameWin)
        .Field("m_wndShop", &UIProc::m_wndShop)
        .Field("m_wndRateUS", &UIProc::m_wndRateUS)
        .Field("m_msg", &UIProc::m_msg)
        .Field("m_devMenu", &UIProc::m_devMenu)
        .Field("m_bannerCover", &UIProc::m_bannerCover)
        .Method("InitADS", &UIProc::InitADS)
        .Method("onClickContinue", &UIProc::onClickContinue)
        .Method("onClickSkipLevel", &UIProc::onClickSkipLevel)
        .Method("onClickPlayMain", &UIProc::onClickPlayMain)
        .Method("onClickNext", &UIProc::onClickNext)
        .Method("onClickRestart", &UIProc::onClickRestart)
        .Method("RestartLevel", &UIProc::RestartLevel)
        .Method("SetCanvasForStore", &UIProc::SetCanvasForStore);
}

namespace {
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
} // namespace

void UIProc::Awake() {
    // A later controller takes the slot over. The older one stays subscribed, which is why the
    // listeners below compare themselves with Instance().
    s_instance = this;
    // Only the controller that is the instance shows lines, as when others called it by Instance().
    Ref<UIProc> self = this;
    m_logListener = Log::AddDeveloperListener([self](std::string_view line) {
        if (self && self.Get() == Instance()) self->DebugOut(std::string(line));
    });
    // A window opening over the main menu must not leave its settings panel open behind it.
    m_windowListener = Window::Opening.Add([self](Window& shown) {
        if (!self || self.Get() != Instance()) return;
        // The menu's own opening is excepted, so it does not close its own settings.
        if (self->m_mainMenu && self->m_mainMenu.Get() != &shown) self->m_mainMenu->CloseSettings();
    });
    SubscribeToTheGame();
    const bool debug = Application::IsDebugBuild();
    if (m_devMenu) m_devMenu->SetActive(debug);
    if (debug && m_OutTo) m_OutTo->Instantiate(&GetTransform());
    // Debug lines are written only while their text is shown, so release runs keep none.
    if (m_txtDebug) m_txtDebug->GetSceneObject().SetActive(debug);
    // The scene chooses the mode (overlay in the game); a camera-mode canvas is pulled in front
    // of the road, since at the default distance the world would cover every widget.
    if (Canvas* canvas = GetComponent<Canvas>())
        SetCanvasForStore(canvas->RenderMode() == CanvasRenderMode::ScreenSpaceCamera);
}

void UIProc::SubscribeToTheGame() {
    Ref<UIProc> self = this;
    // The driver's windows are those of the controller it names.
    auto mine = [self](Game& game) { return self && game.m_ui.Get() == &self->GetSceneObject(); };
    const int pressed = Game::Pressed.Add([self, mine](Game& game) {
        if (mine(game)) self->ShowMainMenu(false);
    });
    const int won = Game::Won.Add([self, mine](Game& game, int level, int totalCoins) {
        if (mine(game)) self->ShowWin(level, totalCoins);
    });
    const int lost = Game::Lost.Add([self, mine](Game& game, bool canContinue, int scores) {
        if (mine(game)) self->ShowGameOver(canContinue, scores);
    });
    // The level's stages, as the controller that is the instance shows them.
    auto current = [self] { return self && self.Get() == Instance(); };
    const int started = LevelController::LevelStarted.Add([self, current](int stage) {
        if (current()) self->NextPart(stage);
    });
    const int passed = LevelController::StagePassed.Add([self, current](int scores, int nextStage) {
        if (!current()) return;
        if (self->m_gameUI) self->m_gameUI->UpdateUI(scores);
        self->NextPart(nextStage);
    });
    // The ids are captured by value, since these functions run long after the locals are gone. A
    // new subscription needs its own entry here, or it would outlive the controller.
    m_unsubscribe = {[=] { Game::Pressed.Remove(pressed); }, [=] { Game::Won.Remove(won); },
                     [=] { Game::Lost.Remove(lost); }, [=] { LevelController::LevelStarted.Remove(started); },
                     [=] { LevelController::StagePassed.Remove(passed); }};
}

void UIProc::OnDestroy() {
    Log::RemoveListener(m_logListener);
    Window::Opening.Remove(m_windowListener);
    for (auto& unsubscribe : m_unsubscribe)
        unsubscribe();
}

void UIProc::SetCanvasForStore(bool isEnable) {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas) return;
    canvas->SetRenderMode(isEnable ? CanvasRenderMode::ScreenSpaceCamera
                                   : CanvasRenderMode::ScreenSpaceOverlay);
    // Set in both modes, though the distance only matters when a camera draws the canvas.
    canvas->SetPlaneDistance(kCanvasPlaneDistance);
}

void UIProc::RestartLevel() {
    Application::ReloadScene();
}

void UIProc::Start() {
    // The stored delay doubles as the mark of an earlier launch, so this must be read before
    // SetFloat below creates the key.
    const bool firstLaunch = !Preferences::HasKey("init_ads_delay");
    Log::WriteDeveloper(std::string("FIRST launch: ") + TrueFalse(firstLaunch));
    Log::WriteDeveloper("DAY: " + std::to_string(Stats::Instance().DaysFromStart()));
    Analytics::Initialize();
    SocialSdkMan::Instance().InitSdk();
    Ads::Init(ADType::All, true);
    // The first launch finds no key and waits 1 s; the 0.1 stored afterwards is what later
    // launches read.
    float delay = Preferences::GetFloat("init_ads_delay", 1.0f);
    // Called by name, so InitADS must stay registered under that name in Reflect.
    Invoke("InitADS", delay);
    Preferences::SetFloat("init_ads_delay", 0.1f);
    ShowMainMenu(true);
    if (m_mainMenu) m_mainMenu->Show(true);
    if (m_wndGameWin) m_wndGameWin->Show(false);
    if (m_wndShop) m_wndShop->Show(false);
}

void UIProc::InitADS() {
    // Decided when the delay has passed, from the player's level at that moment: with a limit of
    // 3, level 2 gets no banner and level 3 does.
    bool showBanner = Stats::Instance().level() >= RemoteValues::BannerShowLevel();
    Ads::Init(ADType::All, showBanner);
    Log::WriteDeveloper(std::string("INIT ADS - Show BANNER = ") + TrueFalse(showBanner));
}

void UIProc::ShowMainMenu(bool show) {
    if (!m_mainMenu) return;
    // Game::Pressed may come when the menu is already gone. Hiding it again would run its
    // onHideWnd a second time, so that case stops here. Showing has no such guard.
    if (!show && !m_mainMenu->IsVisible()) return;
    m_mainMenu->Show(show);
}

void UIProc::ShowGameOver(bool canContinue, int scores) {
    if (m_wndGameOver) m_wndGameOver->Show(canContinue, scores);
    if (m_gameUI) m_gameUI->HideSkipButton();
}

void UIProc::ShowWin(int level, int totalCoins) {
    // Without a shop both figures are passed as 0, and the win window still opens.
    int itemsAmount = m_wndShop ? m_wndShop->GetItemAmount() : 0;
    int carPrice = m_wndShop ? m_wndShop->GetItemPrice() : 0;
    if (m_wndGameWin) m_wndGameWin->Show(level, totalCoins, itemsAmount, carPrice);
    if (m_gameUI) m_gameUI->HideSkipButton();
}

bool UIProc::ShowRateUS(bool force) {
    // False also when there is no rating window, which lets onClickNext go on to an advert.
    if (!m_wndRateUS || !m_wndRateUS->CanShow(force)) return false;
    m_wndRateUS->Show(true);
    return true;
}

void UIProc::ShowMessage(const std::string& text) {
    if (m_msg) m_msg->Show(text);
}

void UIProc::NextPart(int level) {
    if (m_gameUI) m_gameUI->UpdateLevelState(level);
}

void UIProc::DebugOut(const std::string& str) {
    // While the text is hidden, lines are dropped and not kept for later.
    if (!m_txtDebug || !m_txtDebug->GetSceneObject().ActiveSelf()) return;
    // With 35 lines on screen the next one clears them all and becomes the first, so the text
    // starts afresh and does not scroll.
    if (m_txtDebugLines > kMaxDebugLines - 1) {
        m_txtDebug->SetText("");
        m_txtDebugLines = 0;
    }
    m_txtDebug->SetText(m_txtDebug->GetText() + str + "\n");
    ++m_txtDebugLines;
}

void UIProc::onClickContinue() {
    Analytics::SendEvent("CLICK_CONTINUE", "level", Stats::Instance().level());
    // The video may outlast this controller, for instance when the scene is reloaded, so the
    // callback holds a Ref and tests it instead of using `this`.
    Ref<UIProc> self = this;
    bool started = Ads::ShowRewardedVideo([self](int) {
        if (!self) return;
        Analytics::SendEvent("REWARDED_OK_CLICK_CONTINUE", "level", Stats::Instance().level());
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "continue");
        // The game goes on and the window closes only here, with the reward; starting the video is
        // not enough.
        if (self->m_game) self->m_game->Continue();
        if (self->m_wndGameOver) self->m_wndGameOver->Show(false);
    });
    if (started) {
        // Done as soon as the video starts, so the offer cannot be taken again from the same
        // window.
        if (m_wndGameOver) m_wndGameOver->DisableContinue();
    } else {
        Analytics::SendEvent("NO_REWARDED", "level", Stats::Instance().level());
    }
}

void UIProc::onClickSkipLevel() {
    Analytics::SendEvent("CLICK_SKIP", "level", Stats::Instance().level());
    Ref<UIProc> self = this;
    // Everything but the click event waits for the reward. If no video starts, the windows stay as
    // they are and the level is not skipped.
    Ads::ShowRewardedVideo([self](int) {
        if (!self) return;
        EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "skip");
        if (self->m_wndGameWin) self->m_wndGameWin->Show(false);
        if (self->m_wndGameOver) self->m_wndGameOver->Show(false);
        if (self->m_game) self->m_game->onSkip();
        // Read after onSkip, so the display shows whatever score the skip left in Stats.
        if (self->m_gameUI) self->m_gameUI->UpdateUI(Stats::Instance().scores());
        self->ShowMainMenu(true);
    });
}

void UIProc::onClickPlayMain() {
    ShowMainMenu(false);
}

void UIProc::onClickNext() {
    if (m_wndGameWin) m_wndGameWin->Show(false);
    // The score is read from Stats after this restart, while onClickRestart passes true and sets
    // the display to 0.
    if (m_game) m_game->Restart(false);
    if (m_gameUI) m_gameUI->UpdateUI(Stats::Instance().scores());
    ShowMainMenu(true);
    // One or the other: an interstitial is asked for only when the rating window did not open.
    if (!ShowRateUS(false)) Ads::ShowInterstitialAuto();
}

void UIProc::onClickRestart() {
    if (m_wndGameOver) m_wndGameOver->Show(false);
    ShowMainMenu(true);
    // Here the menu is shown before the restart, whereas onClickNext restarts first.
    if (m_game) m_game->Restart(true);
    if (m_gameUI) m_gameUI->UpdateUI(0);
}
