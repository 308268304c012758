/*
 * Start rolls a variant index, puts every ragdoll body to rest and then, if m_useOnStart is set,
 * shows the rolled variant. A later RagdollEnable(true) hands the bodies to physics and has
 * EnableColliders follow by a timed call. The bodies are looked up afresh on each use, so that
 * delayed call works on those present when it runs.
 */
#include "actors/Character.h"

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"

REGISTER_TYPE(Character);

void Character::Reflect(TypeBuilder<Character>& t) {
    t.Field("m_objects", &Character::m_objects)
        .Field("m_useOnStart", &Character::m_useOnStart)
        .Method("EnableColliders", &Character::EnableColliders);
}

void Character::Start() {
    RandomIndex();
    RagdollEnable(false);
    if (m_useOnStart) EnableObject(m_indexRandom);
}

void Character::RandomIndex() {
    // With no variants the index stays 0, which EnableObject then rejects by its range check.
    const int count = static_cast<int>(m_objects.size());
    m_indexRandom = count > 0 ? Random::Range(0, count) : 0;
}

void Character::EnableObject(int index) {
    for (auto& o : m_objects) {
        if (o) o->SetActive(false);
    }
    // A stored index from another figure set may not exist here; show nothing rather than crash.
    if (index >= 0 && index < static_cast<int>(m_objects.size()) && m_objects[static_cast<size_t>(index)])
        m_objects[static_cast<size_t>(index)]->SetActive(true);
}

std::vector<Rigidbody*> Character::RagdollBodies() const {
    return GetSceneObject().GetComponentsInChildren<Rigidbody>();
}

void Character::RagdollEnable(bool isEnable) {
    // Once true, the flag blocks every later call, so neither a second launch nor a return to
    // kinematic gets through. The call with false from Start passes because the flag is still
    // false.
    if (m_isRagdoll) return;
    m_isRagdoll = isEnable;
    for (Rigidbody* body : RagdollBodies()) {
        body->SetKinematic(!isEnable);
        body->SetUseGravity(isEnable);
        if (!isEnable) {
            if (auto* capsule = body->GetComponent<CapsuleCollider>()) capsule->SetEnabled(false);
            if (auto* box = body->GetComponent<BoxCollider>()) box->SetEnabled(false);
        }
    }
    // Bodies move at once, but their colliders, switched off at start, come back 0.3 seconds
    // later.
    if (isEnable) Invoke("EnableColliders", 0.3f);
}

void Character::EnableColliders() {
    for (Rigidbody* body : RagdollBodies()) {
        if (auto* capsule = body->GetComponent<CapsuleCollider>()) capsule->SetEnabled(true);
        if (auto* box = body->GetComponent<BoxCollider>()) box->SetEnabled(true);
    }
}

void Character::AddVelocity(const Vec3& moveWay, const Vec3& rotate) {
    for (Rigidbody* body : RagdollBodies()) {
        body->SetVelocity(moveWay);
        body->SetAngularVelocity(rotate);
    }
}

void Character::DisableAnimator() {
    if (auto* animator = GetComponent<Animator>()) GetScene().Destroy(animator);
}
