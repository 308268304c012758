#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicsWorld.h"

#include <string>

class Rigidbody;

/// Base of the colliders. A collider moves with the rigid body on its object or on the nearest
/// ancestor; without one it is static. Inactive objects and disabled colliders are out of the
/// world. A trigger reports overlaps (OnTriggerEnter) and pushes nothing.
class Collider : public Component {
public:
    /// Offset of the shape in the object's local space (scaled with the object).
    Vec3 Center() const { return m_center; }
    void SetCenter(const Vec3& center);
    bool IsTrigger() const { return m_isTrigger; }
    void SetTrigger(bool isTrigger);

    /// The body this collider moves with, or null when it is static or out of the world.
    Rigidbody* AttachedRigidbody() const;

    /// The shape in world units for the object's lossy scale (absolute values); false with the
    /// reason when a size is degenerate.
    virtual bool Geometry(const Vec3& scale, ColliderGeometry& out, std::string& why) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<Collider>& t);

protected:
    /// Tells the world that the shape must be built again.
    void ShapeChanged();
    /// For refusal log lines: "BoxCollider on 'Crate'".
    std::string Describe() const;

private:
    friend class PhysicsContacts;
    friend class PhysicsWorld;
    friend class ShapeBuilder;
    friend class PhysicsBodies;

    Vec3 m_center{0};
    bool m_isTrigger = false;

    PhysicsWorld* m_world = nullptr;
    PhysicsWorld::Shape* m_shape = nullptr;
    uint64_t m_contactOrder = 0; ///< fixed at first registration; orders contact events
};
