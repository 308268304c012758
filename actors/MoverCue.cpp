/*
 * Translates the state of the route follower above the car into blinking lamps. Update notes
 * whether the route has ever run, asks IsWaiting and IsTurning, and touches the lamp object only
 * when its state must change.
 */
#include "actors/MoverCue.h"

#include "actors/MoveBetweenPoints.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

REGISTER_TYPE(MoverCue);

void MoverCue::Reflect(TypeBuilder<MoverCue>& t) {
    t.Field("m_cue", &MoverCue::m_cue)
        .Field("m_blinkTime", &MoverCue::m_blinkTime)
        .Field("m_turnLead", &MoverCue::m_turnLead);
}

bool MoverCue::IsWaiting() const {
    return m_mover && !m_setOff && !m_mover->m_isWorking && !m_mover->isCrashed;
}

bool MoverCue::IsTurning() const {
    const MoveBetweenPoints* m = m_mover.Get();
    if (!m || !m->m_isWorking || m->isCrashed || m->m_currentMoveTime <= 0) return false;
    if (m->LoopMode != MoveBetweenPoints::Loop::PingPong &&
        m->LoopMode != MoveBetweenPoints::Loop::PingPongByStep)
        return false;
    // Forward the segment ends at the route's last point, backward at its first.
    const bool atEnd = m->m_moveForward ? m->m_targetPoint >= static_cast<int>(m->m_movePositions.size()) - 1
                                        : m->m_targetPoint <= 0;
    // At offset 0.9 of a 5 second forward segment, 0.5 seconds are left, which is inside the
    // default lead of 0.7.
    const float left = (m->m_moveForward ? 1 - m->m_offset : m->m_offset) * m->m_currentMoveTime;
    return atEnd && left < m_turnLead;
}

void MoverCue::Start() {
    if (SceneObject* parent = GetSceneObject().Parent()) {
        m_mover = parent->GetComponentInParent<MoveBetweenPoints>();
    }
    if (m_cue) m_cue->SetActive(false);
}

void MoverCue::Update() {
    // Latched so that a step shuttle pausing between segments is not mistaken for a route that has
    // yet to start.
    if (m_mover && m_mover->m_isWorking) m_setOff = true;
    if (!m_cue) return;
    bool on = false;
    if (IsWaiting() || IsTurning()) {
        // The default 0.35 gives a 0.7 second cycle, lit for its first half. The floor keeps the
        // divisor above zero.
        const float period = std::max(m_blinkTime, 0.05f) * 2;
        on = std::fmod(Time::TimeSinceStart(), period) < period * 0.5f;
    }
    if (m_cue->ActiveSelf() != on) m_cue->SetActive(on);
}
