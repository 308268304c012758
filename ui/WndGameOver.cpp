/*
 * Runs the screen after a failed attempt. Show fills in the texts, chooses between the restart
 * button and the continue offer, and starts m_timeShow, which Update counts down. Running out of
 * time and declining both end in CancelContinueInt, whose call to DisableContinue leaves restart
 * as the one active button of the three.
 */
#include "ui/WndGameOver.h"

#include "effects/EffectProc.h"
#include "effects/FxScore.h"
#include "engine/core/Time.h"
#include "game/Game.h"
#include "persistence/Stats.h"
#include "services/Ads.h"
#include "services/Analytics.h"

REGISTER_TYPE(WndGameOver);

void WndGameOver::Reflect(TypeBuilder<WndGameOver>& t) {
    t.Base<Window>()
        .Field("m_restart", &WndGameOver::m_restart)
        .Field("m_continue", &WndGameOver::m_continue)
        .Field("m_noThanks", &WndGameOver::m_noThanks)
        .Field("m_txtTimer", &WndGameOver::m_txtTimer)
        .Field("m_txtCompleted", &WndGameOver::m_txtCompleted)
        .Field("m_txtScores", &WndGameOver::m_txtScores)
        .Field("m_txtBest", &WndGameOver::m_txtBest)
        .Method("DisableContinue", &WndGameOver::DisableContinue)
        .Method("CancelContinueInt", &WndGameOver::CancelContinueInt)
        .Method("ShowNoThanks", &WndGameOver::ShowNoThanks)
        .Method("onClickContinueCancel", &WndGameOver::onClickContinueCancel);
}

void WndGameOver::Show(bool canContinue, int scores) {
    Window::Show(true);
    if (m_txtScores) {
        EffectProc::GetProc(&m_txtScores->GetSceneObject())
            ->AddEffect(std::make_unique<FxScore>(0, scores, "{0}", 0.4f));
    }
    if (m_txtBest) m_txtBest->SetText(std::to_string(Stats::Instance().bestScores()));
    if (m_txtCompleted) {
        Game* game = Game::Instance();
        m_txtCompleted->SetText("COMPLETED " + std::to_string(game ? game->GetCompletedFactor() : 0) + " %");
    }
    // An offer needs both the caller's permission and a rewarded video that is ready now; restart
    // and continue are never shown together here.
    bool offer = canContinue && Ads::HasRewardedVideo();
    if (m_restart) m_restart->SetActive(!offer);
    if (m_continue) m_continue->SetActive(offer);
    if (m_noThanks) m_noThanks->SetActive(false);
    Invoke("ShowNoThanks", 1.4f);
    // The countdown starts with or without an offer, which is why HasOffer also looks at the
    // continue button. Update ends it below 1, so it lasts about 5.5 seconds and the label reads 6
    // down to 1, never 0.
    m_timeShow = 6.5f;
}

void WndGameOver::Update() {
    if (m_timeShow <= 0) return;
    if (m_txtTimer) m_txtTimer->SetText(std::to_string(static_cast<int>(m_timeShow)));
    m_timeShow -= Time::DeltaTime();
    if (m_timeShow < 1) {
        m_timeShow = -1;
        CancelContinueInt();
    }
}

void WndGameOver::ShowNoThanks() {
    // Only an offer still running has something to decline.
    if (m_noThanks) m_noThanks->SetActive(HasOffer());
}

bool WndGameOver::HasOffer() const {
    return m_timeShow > 0 && m_continue && m_continue->ActiveSelf();
}

void WndGameOver::onClickContinueCancel() {
    Analytics::SendEvent("CONTINUE_CANCEL", "level", Stats::Instance().level());
    CancelContinueInt();
}

void WndGameOver::CancelContinueInt() {
    Ads::ShowInterstitialAuto();
    DisableContinue();
}

void WndGameOver::DisableContinue() {
    // Stops Update as well, so declining early is not followed by a second cancel when the time
    // would have run out.
    m_timeShow = -1;
    if (m_restart) m_restart->SetActive(true);
    if (m_continue) m_continue->SetActive(false);
    if (m_noThanks) m_noThanks->SetActive(false);
}
