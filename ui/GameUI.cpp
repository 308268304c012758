/*
 * Draws the in-level display from the saved stats and the loaded level. NewProgressBar fits the
 * list of markers to the number of stages, and UpdateLevelState then sets each marker's state by
 * its index in that list. Stage 0 rebuilds the bar first, so the level has to be loaded before
 * that call. The skip button's visibility follows the restart count on each score update, and a
 * repeating timer makes it wiggle.
 */
#include "ui/GameUI.h"

#include "effects/EffectProc.h"
#include "effects/FxRotate.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefab.h"
#include "engine/ui/RectTransform.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "persistence/RemoteValues.h"
#include "persistence/Stats.h"
#include "ui/UICheckPoint.h"

#include <algorithm>

REGISTER_TYPE(GameUI);

void GameUI::Reflect(TypeBuilder<GameUI>& t) {
    t.Field("m_txtScore", &GameUI::m_txtScore)
        .Field("m_checkPoint", &GameUI::m_checkPoint)
        .Field("m_progressBarRoot", &GameUI::m_progressBarRoot)
        .Field("m_levelSignCurrent", &GameUI::m_levelSignCurrent)
        .Field("m_levelSignNext", &GameUI::m_levelSignNext)
        .Field("m_btnSkip", &GameUI::m_btnSkip)
        .Field("m_txtCurrentLevel", &GameUI::m_txtCurrentLevel)
        .Field("m_txtNextLevel", &GameUI::m_txtNextLevel)
        .Field("m_imgProgressBar", &GameUI::m_imgProgressBar)
        .Method("SkipBtnAnim", &GameUI::SkipBtnAnim);
}

void GameUI::Awake() {
    s_instance = this;
}

void GameUI::Start() {
    UpdateUI(Stats::Instance().scores());
    NewProgressBar();
    UpdateLevelState(0);
    // The timer finds the method by the name registered in Reflect, so the two strings must stay
    // the same.
    InvokeRepeating("SkipBtnAnim", kWiggleEvery, kWiggleEvery);
}

void GameUI::UpdateUI(int scores) {
    if (m_txtScore) m_txtScore->SetText(std::to_string(scores));
    // This runs on every score update, so a button hidden by HideSkipButton comes back while the
    // restart count still reaches the limit.
    if (m_btnSkip) m_btnSkip->SetActive(Stats::Instance().restarts() >= RemoteValues::SkipLevelsNum());
}

namespace {
void PlaceLocal(SceneObject& o, float x, float y) {
    Transform& t = o.GetTransform();
    Vec3 p = t.LocalPosition();
    t.SetLocalPosition({x, y, p.z});
}
} // namespace

void GameUI::NewProgressBar() {
    const Game* game = Game::Instance();
    // Without a game or level controller there are no stages, and the loop below removes all
    // markers.
    const int n = game && game->m_levelController ? game->m_levelController->GetLevelParts() : 0;
    const float y = m_levelSignCurrent ? m_levelSignCurrent->GetTransform().LocalPosition().y : 0;

    // The markers of the last bar are kept as far as they go: a restart builds the same bar again.
    std::erase_if(m_LevelCheckPoint, [](const Ref<SceneObject>& marker) { return !marker; });
    // The clamp keeps a negative count from turning into a huge unsigned size. With 5 markers and
    // 3 stages, the last two are destroyed and the first three reused.
    while (m_LevelCheckPoint.size() > static_cast<size_t>(std::max(n, 0))) {
        GetScene().Destroy(m_LevelCheckPoint.back().Get());
        m_LevelCheckPoint.pop_back();
    }

    const int level = Stats::Instance().level();
    if (m_txtCurrentLevel) m_txtCurrentLevel->SetText(std::to_string(level));
    // Widening before adding keeps the largest int level from overflowing.
    if (m_txtNextLevel) m_txtNextLevel->SetText(std::to_string(static_cast<long long>(level) + 1));
    if (m_levelSignCurrent) PlaceLocal(*m_levelSignCurrent, -kBarWidth / 2, y);
    // The next sign takes its height from the current one, so both stand level at -200 and 200.
    if (m_levelSignNext) PlaceLocal(*m_levelSignNext, kBarWidth / 2, y);
    if (m_imgProgressBar) {
        if (auto* r = m_imgProgressBar->GetComponent<RectTransform>()) r->SetSize({kBarWidth, r->Size().y});
    }

    if (!m_checkPoint) return;
    Transform* parent = m_progressBarRoot ? &m_progressBarRoot->GetTransform() : nullptr;
    // With 4 stages the step is 66 and the markers stand at -99, -33, 33 and 99, centred on 0. A
    // single stage lands on 0.
    const float step = kMarkersSpan / static_cast<float>(n > 0 ? n : 1);
    const float side = MarkerSide(n);
    for (int i = 0; i < n; ++i) {
        // The index equals the list's size just when the kept markers have run out, so the new one
        // lands at index i.
        if (static_cast<size_t>(i) == m_LevelCheckPoint.size())
            m_LevelCheckPoint.push_back(Instantiate(*m_checkPoint, Vec3(0), Math::Identity(), parent));
        SceneObject* marker = m_LevelCheckPoint[static_cast<size_t>(i)].Get();
        // The template is switched off after the first build, so a marker copied from it later
        // could start out hidden.
        marker->SetActive(true);
        Transform& t = marker->GetTransform();
        // Kept markers are placed and sized again too, because the step depends on the number of
        // stages.
        t.SetLocalPosition({step * static_cast<float>(i) - step * static_cast<float>(n - 1) * 0.5f, y, 0});
        t.SetLocalRotation(Math::Identity());
        t.SetLocalScale(Vec3(1));
        if (auto* r = marker->GetComponent<RectTransform>()) r->SetSize(Vec2(side));
    }
    // The template is a pattern and not a stage, so it must not show beside its copies.
    m_checkPoint->SetActive(false);
}

float GameUI::MarkerSide(int stages) const {
    const RectTransform* r = m_checkPoint ? m_checkPoint->GetComponent<RectTransform>() : nullptr;
    const float full = r ? r->Size().x : kMarkersSpan;
    // Leaving here avoids a division by zero when there are no stages.
    if (stages <= 0) return full;
    // Long levels space their markers closer than the template is wide: shrink them so that
    // neighbours keep a gap between them.
    return std::min(full, kMarkersSpan / static_cast<float>(stages) - kMarkerGap);
}

void GameUI::UpdateLevelState(int currentLevel) {
    if (currentLevel == 0) NewProgressBar();
    for (size_t i = 0; i < m_LevelCheckPoint.size(); ++i) {
        UICheckPoint* marker =
            m_LevelCheckPoint[i] ? m_LevelCheckPoint[i]->GetComponent<UICheckPoint>() : nullptr;
        if (!marker) continue;
        const int stage = static_cast<int>(i);
        // With 5 markers and currentLevel 3, markers 0 to 2 are complete, 3 is in progress and 4
        // is empty. A currentLevel past the last marker completes them all.
        if (stage < currentLevel)
            marker->SetCompete();
        else if (stage == currentLevel)
            marker->SetInProgress();
        else
            marker->SetEmpty();
    }
}

void GameUI::HideSkipButton() {
    if (m_btnSkip) m_btnSkip->SetActive(false);
}

void GameUI::SkipBtnAnim() {
    if (!m_btnSkip || !m_btnSkip->ActiveSelf()) return;
    // Roughly four ticks in five go on to wiggle, which keeps the movement from looking
    // mechanical.
    if (Random::Range(0, 100) >= 80) return;
    EffectProc* proc = m_btnSkip->GetComponent<EffectProc>();
    // A wiggle still running is left to finish, since adding more would stack rotations on it.
    if (!proc || proc->HasEffects()) return;
    // The angles chain 0, 15, -8, 0, so the button ends upright.
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, 0.0f, 15.0f, true, 0.13f, false));
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, 15.0f, -8.0f, true, 0.12f, false));
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, -8.0f, 0.0f, true, 0.10f, false));
}
