/*
 * Answers a perfect park with a label that pops up and two rings that spread on the road. Awake
 * takes the instance slot and subscribes to the signal; a raise reaches Show, which restarts the
 * label's effects and calls Burst twice, 0.14 s apart. The motion is handed to the EffectProc of
 * each object, so nothing here runs per frame.
 */
#include "ui/PerfectCue.h"

#include "effects/Effect.h"
#include "effects/EffectProc.h"
#include "effects/FxMaterialTintColor.h"
#include "effects/FxOpacity.h"
#include "effects/FxScale.h"
#include "effects/FxTurnActive.h"
#include "engine/render/Renderer.h"
#include "engine/ui/CanvasGroup.h"
#include "game/LevelController.h"

REGISTER_TYPE(PerfectCue);

void PerfectCue::Reflect(TypeBuilder<PerfectCue>& t) {
    t.Field("m_label", &PerfectCue::m_label)
        .Field("m_ring", &PerfectCue::m_ring)
        .Field("m_ringSeconds", &PerfectCue::m_ringSeconds)
        .Field("m_ringScale", &PerfectCue::m_ringScale)
        .Field("m_labelSeconds", &PerfectCue::m_labelSeconds);
}

void PerfectCue::Awake() {
    s_instance = this;
    if (m_label) m_label->SetActive(false);
    Ref<PerfectCue> self = this;
    m_parkingListener = LevelController::PerfectParking.Add([self](Vec3 where, Transform* level) {
        // Two living cues would both hear the signal; only the one whose Awake ran last answers.
        if (self && self.Get() == Instance()) self->Show(where, level);
    });
}

void PerfectCue::OnDestroy() {
    LevelController::PerfectParking.Remove(m_parkingListener);
}

bool PerfectCue::IsShown() const {
    return m_label && m_label->ActiveInHierarchy();
}

void PerfectCue::Show(const Vec3& where, Transform* parent) {
    if (m_label) {
        SceneObject* label = m_label.Get();
        EffectProc* proc = EffectProc::GetProc(label);
        // A second park may come while the words still fade: the old effects go first, or their
        // turn-off would hide the new words, and alpha is raised again from the 0 a fade ends at.
        proc->ClearEffects();
        if (auto* group = label->GetComponent<CanvasGroup>()) group->SetAlpha(1);
        label->SetActive(true);
        // A pop past full size and back, a moment to read, a fade.
        proc->AddEffect(std::make_unique<FxScale>(0.3f, 1.2f, 0.16f, false));
        proc->AddEffect(std::make_unique<FxScale>(1.2f, 1.0f, 0.12f, false));
        // The pop and the fade take 0.16 + 0.12 + 0.22 = 0.5 s, so 1.1 leaves a wait of 0.6; the
        // floor keeps the wait positive for short settings.
        proc->AddEffect(std::make_unique<Effect>(std::max(0.05f, m_labelSeconds - 0.5f)));
        proc->AddEffect(std::make_unique<FxOpacity>(1.0f, 0.0f, 0.22f, false));
        proc->AddEffect(std::make_unique<FxTurnActive>(false, 0.01f, false));
    }
    Burst(where, parent, 0);
    Burst(where, parent, 0.14f);
}

void PerfectCue::Burst(const Vec3& where, Transform* parent, float delay) {
    if (!m_ring) return;
    SceneObject* ring = m_ring->Instantiate(where, Math::Identity(), parent);
    if (!ring) return;
    Renderer* renderer = ring->GetComponentInChildren<Renderer>();
    EffectProc* proc = EffectProc::GetProc(ring);
    const Vec3 size = ring->GetTransform().LocalScale();
    // Shrunk at once, so a delayed ring does not lie at full size while it waits.
    ring->GetTransform().SetLocalScale(size * 0.4f);
    if (delay > 0) proc->AddEffect(std::make_unique<Effect>(delay));
    proc->AddEffect(std::make_unique<FxScale>(size * 0.4f, size * m_ringScale, m_ringSeconds, true));
    if (renderer) {
        renderer->GetMaterial();
        const auto& material = renderer->SharedMaterial();
        const Color from = material->GetColor("_TintColor");
        Color to = from;
        to.a = 0;
        proc->AddEffect(std::make_unique<FxMaterialTintColor>(material, from, to, m_ringSeconds, false));
    } else {
        // With nothing to fade, a plain wait of the same length stands in before the turn-off.
        proc->AddEffect(std::make_unique<Effect>(m_ringSeconds));
    }
    proc->AddEffect(std::make_unique<FxTurnActive>(false, 0.01f, false));
}
