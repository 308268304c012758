#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsWorld.h"

#include <cstdint>

/// How AddForce changes the velocity.
enum class ForceMode {
    Force,         ///< newtons, over the next step, scaled by the inverse mass
    Acceleration,  ///< units per second squared, over the next step, whatever the mass
    Impulse,       ///< newton seconds, at once, scaled by the inverse mass
    VelocityChange ///< units per second, at once, whatever the mass
};

/// Axes a body may not move along or turn about, in world space. Values combine as bits.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints bits) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bits)) != 0;
}

/// In content: a number (the bits), a name ("FreezeRotation") or an array of names.
template <> struct FieldTraits<RigidbodyConstraints> {
    static bool Read(RigidbodyConstraints& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e);
    static void Remap(RigidbodyConstraints&, const RemapTable&) {}
    static nlohmann::json Write(const RigidbodyConstraints& v);
};

/// A simulated body: the colliders on its object and on its descendants (down to the next body)
/// move with it. A dynamic body is moved by gravity, forces and contacts and writes its pose to
/// the transform after each step; a kinematic body follows its transform (or MovePosition /
/// MoveRotation), sweeping there in the next step so that it pushes dynamic bodies.
class Rigidbody : public Component {
public:
    /// Kilograms, above zero.
    float Mass() const { return m_mass; }
    void SetMass(float mass);
    bool IsKinematic() const { return m_isKinematic; }
    void SetKinematic(bool isKinematic);
    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);
    /// Linear damping, per second: each step the velocity loses drag × step of itself.
    float Drag() const { return m_drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float angularDrag);
    /// Surface grip, zero or more. Two touching surfaces grip with the product of their values;
    /// a collider with no body grips with 0.5.
    float Friction() const { return m_friction; }
    void SetFriction(float friction);
    /// Resistance to rolling, zero or more, combined like the grip: a round body slows as it rolls.
    float RollingFriction() const { return m_rollingFriction; }
    void SetRollingFriction(float rollingFriction);
    /// Bounciness, 0 (none) to 1; a contact bounces with the larger of its two sides' values.
    float Restitution() const { return m_restitution; }
    void SetRestitution(float restitution);
    /// Cap on the angular speed, radians per second. A quarter turn per step (about 39 at 50
    /// steps a second) is the most a step can turn, whatever the cap.
    float MaxAngularVelocity() const { return m_maxAngularVelocity; }
    void SetMaxAngularVelocity(float radiansPerSecond);
    /// A kinematic body normally gets no contact events from static solids or other kinematic
    /// bodies (neither side can push the other). When set it gets them, still with no push.
    bool ContactsWithStatics() const { return m_contactsWithStatics; }
    void SetContactsWithStatics(bool report);
    /// The point the body turns about and gravity pulls at, in the object's own space. Unless set,
    /// it is the middle of the solid colliders' volume.
    Vec3 CenterOfMass() const { return m_centerOfMass; }
    bool AutomaticCenterOfMass() const { return m_automaticCenterOfMass; }
    void SetCenterOfMass(const Vec3& centre);
    void ResetCenterOfMass();
    RigidbodyConstraints Constraints() const { return m_constraints; }
    void SetConstraints(RigidbodyConstraints constraints);

    /// Units per second. Setting it on a kinematic body has no effect on its motion.
    Vec3 Velocity() const;
    void SetVelocity(const Vec3& velocity);
    /// Radians per second about world axes; capped as MaxAngularVelocity says.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(const Vec3& angularVelocity);
    /// Ignored by kinematic bodies.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);

    /// The body's pose as of the last step (the transform's pose while it is out of the world).
    Vec3 Position() const;
    Quat Rotation() const;
    /// Teleports body and transform at once: no sweep, no push.
    void SetPosition(const Vec3& position);
    void SetRotation(const Quat& rotation);
    /// The pose a kinematic body sweeps to in the next step (a dynamic body is teleported there).
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);

    bool IsSleeping() const;
    void WakeUp();

    /// A mass, grip or bounce from content out of range is said and replaced by the default.
    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<Rigidbody>& t);

private:
    friend class PhysicsBodies;
    friend class PhysicsWorld;

    std::string Describe() const;
    bool Refuse(const char* what, const Vec3& v) const;

    float m_mass = 1;
    float m_drag = 0;
    float m_angularDrag = 0.05f;
    float m_friction = 0.5f;
    float m_rollingFriction = 0;
    float m_restitution = 0;
    Vec3 m_centerOfMass{0};
    bool m_automaticCenterOfMass = true;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    float m_maxAngularVelocity = 7;
    RigidbodyConstraints m_constraints = RigidbodyConstraints::None;
    bool m_contactsWithStatics = false;

    // Held while the body is out of the world, handed to it when it is built.
    Vec3 m_velocity{0};
    Vec3 m_angularVelocity{0};
    Vec3 m_pendingForce{0}; ///< newtons for the next step

    PhysicsWorld* m_world = nullptr;
    PhysicsWorld::Body* m_body = nullptr;
};
