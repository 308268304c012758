/*
 * Awake holds the listed movers by clearing m_isWorking, and an accepted entry into the zone
 * schedules StartMove to set it again.
 */
#include "actors/MoveBetweenStart.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/MoveTrigger.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

REGISTER_TYPE(MoveBetweenStart);

void MoveBetweenStart::Reflect(TypeBuilder<MoveBetweenStart>& t) {
    t.Field("m_moveScript", &MoveBetweenStart::m_moveScript)
        .Field("m_delay", &MoveBetweenStart::m_delay)
        .Field("m_checkOnlyPlayer", &MoveBetweenStart::m_checkOnlyPlayer)
        .Method("StartMove", &MoveBetweenStart::StartMove);
}

void MoveBetweenStart::Awake() {
    for (auto& mover : m_moveScript) {
        // Has to happen before MoverCue first updates, or the cue would take the route as already
        // set off.
        if (mover) mover->m_isWorking = false;
    }
}

void MoveBetweenStart::OnTriggerEnter(Collider& other) {
    const SceneObject& o = other.GetSceneObject();
    if (MoveTrigger::IsIgnored(o.Tag())) return;
    if (m_checkOnlyPlayer && !o.CompareTag("Player")) return;
    // Each accepted entry schedules a start, so a PingPongByStep route drives one more segment per
    // visit.
    Invoke("StartMove", m_delay);
}

void MoveBetweenStart::StartMove() {
    for (auto& mover : m_moveScript) {
        if (mover) mover->m_isWorking = true;
    }
}
