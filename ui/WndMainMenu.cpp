/*
 * Shows the coin balance and lets the player change sound, vibration and rating from the settings
 * panel. Stats holds the mute flags: Start passes them to the sound and vibration services,
 * onShowWnd copies them into the toggles, and the click handlers write them back and update the
 * services. UpdateData is separate from onShowWnd so that the shop can refresh the coins too.
 */
#include "ui/WndMainMenu.h"

#include "effects/EffectProc.h"
#include "effects/FxScale.h"
#include "engine/core/Random.h"
#include "engine/platform/Links.h"
#include "persistence/CoreConfig.h"
#include "persistence/Stats.h"
#include "services/Analytics.h"
#include "services/SoundsMan.h"
#include "services/Vibro.h"
#include "ui/UIProc.h"

REGISTER_TYPE(WndMainMenu);

void WndMainMenu::Reflect(TypeBuilder<WndMainMenu>& t) {
    t.Base<Window>()
        .Field("m_settings", &WndMainMenu::m_settings)
        .Field("m_btnShop", &WndMainMenu::m_btnShop)
        .Field("m_sfxMute", &WndMainMenu::m_sfxMute)
        .Field("m_vibroMute", &WndMainMenu::m_vibroMute)
        .Field("m_txtCoins", &WndMainMenu::m_txtCoins)
        .Method("UpdateData", &WndMainMenu::UpdateData)
        .Method("onClickMute", &WndMainMenu::onClickMute)
        .Method("onClickVibro", &WndMainMenu::onClickVibro)
        .Method("onClickSettings", &WndMainMenu::onClickSettings)
        .Method("onClickRateUS", &WndMainMenu::onClickRateUS);
}

void WndMainMenu::Start() {
    Stats& stats = Stats::Instance();
    Vibro::Mute(stats.muteVibro());
    SoundsMan::MuteSFX(stats.muteSFX());
}

void WndMainMenu::onShowWnd() {
    Stats& stats = Stats::Instance();
    CloseSettings();
    // The toggles are set without notifying, so that showing the saved state does not count as a
    // click and run the handlers.
    if (m_sfxMute) m_sfxMute->SetIsOnWithoutNotify(stats.muteSFX());
    if (m_vibroMute) m_vibroMute->SetIsOnWithoutNotify(stats.muteVibro());
    // The shop button bounces in roughly 40 % of showings. Each scale step starts where the one
    // before ended, and the last ends at 1, so the button keeps its normal size.
    if (m_btnShop && Random::Range(0, 100) < 40) {
        EffectProc* proc = EffectProc::GetProc(m_btnShop.Get());
        proc->ClearEffects();
        proc->AddEffect(std::make_unique<Effect>(0.1f));
        proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.2f, 0.1f, false));
        proc->AddEffect(std::make_unique<FxScale>(1.2f, 0.95f, 0.12f, false));
        proc->AddEffect(std::make_unique<FxScale>(0.95f, 1.0f, 0.1f, false));
    }
    UpdateData();
}

void WndMainMenu::UpdateData() {
    // The coin beside the text is the game's one coin symbol, as in every other window.
    if (m_txtCoins) m_txtCoins->SetText(std::to_string(Stats::Instance().coins()));
}

// The toggle has already flipped when this runs, so its state is the new setting. A missing toggle
// counts as not muted.
void WndMainMenu::onClickMute() {
    Stats& stats = Stats::Instance();
    stats.muteSFX(m_sfxMute && m_sfxMute->IsOn());
    SoundsMan::MuteSFX(stats.muteSFX());
}

void WndMainMenu::onClickVibro() {
    Stats& stats = Stats::Instance();
    stats.muteVibro(m_vibroMute && m_vibroMute->IsOn());
    Vibro::Mute(stats.muteVibro());
}

void WndMainMenu::onClickSettings() {
    if (m_settings) m_settings->SetActive(!m_settings->ActiveSelf());
    Analytics::SendEvent("click_SETTINGS");
}

void WndMainMenu::CloseSettings() {
    if (m_settings) m_settings->SetActive(false);
}

void WndMainMenu::onClickRateUS() {
    Analytics::SendEvent("click_SETTINGS_RATE_US", "level", Stats::Instance().level());
    UIProc* ui = UIProc::Instance();
    // The rating window is requested with force; if there is no UIProc or it declines to show the
    // window, the link is opened directly.
    if (!ui || !ui->ShowRateUS(true)) Links::Open(CoreConfig::GetMyURL());
}
