/*
 * Trigger and collision contacts both pass through Touch, which filters by tag and sets a flag
 * that MoveBetweenPoints polls in its physics step.
 */
#include "actors/MoveTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

REGISTER_TYPE(MoveTrigger);

void MoveTrigger::Reflect(TypeBuilder<MoveTrigger>& t) {
    t.Field("m_isEnableRagdoll", &MoveTrigger::m_isEnableRagdoll)
        .Field("m_checkOnlyPlayer", &MoveTrigger::m_checkOnlyPlayer);
}

bool MoveTrigger::IsIgnored(const std::string& tag) {
    return tag == "NoCollide" || tag == "EffectTrigger" || tag == "ParkingZone";
}

void MoveTrigger::Awake() {
    // Clears whatever value the reflected field was loaded with, so a mover does not crash before
    // its first contact.
    m_isEnableRagdoll = false;
}

void MoveTrigger::OnTriggerEnter(Collider& other) {
    Touch(other.GetSceneObject());
}

void MoveTrigger::OnCollisionEnter(const Collision& collision) {
    if (collision.object) Touch(*collision.object);
}

void MoveTrigger::Touch(const SceneObject& other) {
    if (IsIgnored(other.Tag())) return;
    if (m_checkOnlyPlayer && !other.CompareTag("Player")) return;
    // Nothing in this class resets the flag after a hit.
    m_isEnableRagdoll = true;
}
