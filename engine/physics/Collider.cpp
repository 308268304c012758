/*
 * Links a collider component to the physics world: enabling registers it, disabling or destroying
 * takes it out, and shape edits ask for a rebuild. The world pointer is set on the first enable
 * and stays set afterwards.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsText.h"

void Collider::SetCenter(const Vec3& center) {
    if (!Math::IsFinite(center)) {
        Log::Write(Describe() + ": centre " + PhysicsText::Format(center) +
                   " is not a finite number; refused");
        return;
    }
    m_center = center;
    ShapeChanged();
}

void Collider::SetTrigger(bool isTrigger) {
    if (m_isTrigger == isTrigger) return;
    m_isTrigger = isTrigger;
    ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
    return m_world ? m_world->AttachedRigidbody(*this) : nullptr;
}

void Collider::OnEnable() {
    m_world = &GetScene().System<PhysicsWorld>();
    m_world->AddCollider(*this);
}

void Collider::OnDisable() {
    if (m_world) m_world->RemoveCollider(*this);
}

void Collider::OnDestroy() {
    // After OnDisable this second removal finds no shape record and does nothing.
    if (m_world) m_world->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    // Before the first enable there is no world to tell; the shape is built from the current
    // fields on registration.
    if (m_world) m_world->ColliderChanged(*this);
}

std::string Collider::Describe() const {
    return (Type() ? Type()->Name() : std::string("Collider")) + " on '" + GetSceneObject().Name() + "'";
}

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("center", &Collider::m_center).Field("isTrigger", &Collider::m_isTrigger);
}

REGISTER_TYPE(Collider);
