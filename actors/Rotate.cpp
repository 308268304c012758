/*
 * Turns a decor object by a fixed step each physics tick until a sensor's ragdoll flag is found
 * set. FixedUpdate polls the flags, and EnableRagdoll releases the body, swaps the objects shown
 * and clears m_isWorking, which ends both polling and turning.
 */
#include "actors/Rotate.h"

#include "actors/MoveTrigger.h"
#include "car/LevelInPlay.h"
#include "engine/core/Transform.h"

REGISTER_TYPE(Rotate);

void Rotate::Reflect(TypeBuilder<Rotate>& t) {
    t.Field("m_movedRigidbody", &Rotate::m_movedRigidbody)
        .OldField("m_movedRigidbogy", "m_movedRigidbody")
        .Field("RotateX", &Rotate::RotateX)
        .Field("RotateY", &Rotate::RotateY)
        .Field("RotateZ", &Rotate::RotateZ)
        .Field("m_moveTriggers", &Rotate::m_moveTriggers)
        .Field("m_objToDisable", &Rotate::m_objToDisable)
        .Field("m_objToEnable", &Rotate::m_objToEnable)
        .Field("m_skidmarks", &Rotate::m_skidmarks)
        .Field("m_nightObjects", &Rotate::m_nightObjects)
        .Field("m_isWorking", &Rotate::m_isWorking)
        .Method("EnableRagdoll", &Rotate::EnableRagdoll);
}

namespace {
void SetAll(const std::vector<Ref<SceneObject>>& objects, bool active) {
    for (auto& o : objects) {
        if (o) o->SetActive(active);
    }
}
} // namespace

void Rotate::Start() {
    SetAll(m_objToDisable, true);
    SetAll(m_objToEnable, false);
    // Applied last, so an object that is also in one of the lists above ends up following the
    // night flag.
    SetAll(m_nightObjects, LevelInPlay::isNight);
}

void Rotate::FixedUpdate() {
    for (auto& sensor : m_moveTriggers) {
        // m_isWorking is tested for each sensor, so two flagged sensors still cause one release,
        // and the turn below is already skipped on that tick.
        if (m_isWorking && sensor && sensor->m_isEnableRagdoll) EnableRagdoll();
    }
    if (m_isWorking) GetTransform().Rotate(Vec3(RotateX, RotateY, RotateZ), Space::Self);
}

void Rotate::EnableRagdoll() {
    m_isWorking = false;
    if (m_movedRigidbody) {
        m_movedRigidbody->SetKinematic(false);
        m_movedRigidbody->SetUseGravity(true);
    }
    SetAll(m_objToDisable, false);
    SetAll(m_objToEnable, true);
    for (auto& mark : m_skidmarks) {
        if (mark) mark->GetTransform().SetParent(&GetTransform(), true);
    }
}
