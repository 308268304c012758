#include "ui/GameUI.h"

#include "persistence/Stats.h"

REGISTER_TYPE(GameUI);

void GameUI::Reflect(TypeBuilder<GameUI>& t) {
    t.Field("m_txtScore", &GameUI::m_txtScore).Field("m_btnSkip", &GameUI::m_btnSkip);
}

void GameUI::Start() {
    UpdateUI(Stats::Instance().scores());
    UpdateLevelState(0);
}

void GameUI::UpdateUI(int scores) {
    if (m_txtScore) m_txtScore->SetText(std::to_string(scores));
    Stats& stats = Stats::Instance();
    if (m_btnSkip) m_btnSkip->SetActive(stats.restarts() >= Stats::GetRemoteInt("skip_levels_num", 3));
}

// The check-point bar is built with the in-level display's own issue; the stage in progress is kept.
void GameUI::UpdateLevelState(int currentLevel) {
    m_currentStage = currentLevel;
}

void GameUI::HideSkipButton() {
    if (m_btnSkip) m_btnSkip->SetActive(false);
}
