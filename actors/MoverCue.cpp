/*
 * Each frame notes whether the mover has started, then blinks the cue while IsWaiting holds.
 */
#include "actors/MoverCue.h"

#include "actors/MoveBetweenPoints.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

REGISTER_TYPE(MoverCue);

void MoverCue::Reflect(TypeBuilder<MoverCue>& t) {
    t.Field("m_cue", &MoverCue::m_cue).Field("m_blinkTime", &MoverCue::m_blinkTime);
}

bool MoverCue::IsWaiting() const {
    return m_mover && !m_setOff && !m_mover->m_isWorking && !m_mover->isCrashed;
}

void MoverCue::Start() {
    if (SceneObject* parent = GetSceneObject().Parent()) {
        m_mover = parent->GetComponentInParent<MoveBetweenPoints>();
    }
    if (m_cue) m_cue->SetActive(false);
}

void MoverCue::Update() {
    // Latched before IsWaiting is asked, so a stepwise route pausing between segments does not
    // blink again.
    if (m_mover && m_mover->m_isWorking) m_setOff = true;
    if (!m_cue) return;
    bool on = false;
    if (IsWaiting()) {
        // With 0.35 the period is 0.7 seconds, lit for the first half; the floor keeps the fmod
        // divisor above zero.
        const float period = std::max(m_blinkTime, 0.05f) * 2;
        on = std::fmod(Time::TimeSinceStart(), period) < period * 0.5f;
    }
    if (m_cue->ActiveSelf() != on) m_cue->SetActive(on);
}
