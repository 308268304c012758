/*
 * Keeps a body's settings and motion in plain fields and passes changes on to Bullet while a
 * Bullet body exists. Setters check their input first, then either change the live body at once or
 * ask PhysicsWorld to rebuild it when mass, centre of mass or the kinematic state changes. Without
 * a live body, velocities and forces gather in the fields, and position calls fall back to the
 * transform. Enabling the component finds the scene's world and joins it, which the rebuild and
 * teleport calls depend on. The constraint flags also have their own JSON reader and writer here.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsText.h"

#include <cmath>
#include <limits>

namespace {

// Searched from the top for both reading and writing. The combined entries match only as whole
// values, so two frozen position axes have no name of their own.
constexpr std::pair<const char*, RigidbodyConstraints> kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

// Leaves out untouched on failure, so the caller's value survives a bad name.
bool ConstraintByName(const nlohmann::json& j, RigidbodyConstraints& out, FieldError& e) {
    if (!j.is_string()) return e.message = "expected a constraint name", false;
    for (const auto& [name, value] : kConstraintNames) {
        if (j.get<std::string>() == name) {
            out = value;
            return true;
        }
    }
    e.message = "unknown constraint '" + j.get<std::string>() + "'";
    return false;
}

// Shortens a vector to the cap without turning it: (0, 6, 8) with a cap of 5 has length 10, is
// scaled by 0.5 and becomes (0, 3, 4). A zero vector is never longer than a cap of zero or more,
// so it is not divided by its own length.
Vec3 Cap(const Vec3& v, float cap) {
    float len = glm::length(v);
    return len > cap ? v * (cap / len) : v;
}

/// The Bullet body while it is in the world.
btRigidBody* Live(PhysicsWorld::Body* body) {
    // Null both when there is no record and when the record holds no Bullet body, so callers need
    // one test. A non-null result also means m_body may be dereferenced.
    return body ? body->body.get() : nullptr;
}

} // namespace

// Takes an integer of flag bits, one name, or an array of names. The value is assigned only once
// the whole input has been accepted.
bool FieldTraits<RigidbodyConstraints>::Read(RigidbodyConstraints& v, const nlohmann::json& j, LoadContext&,
                                             FieldError& e) {
    constexpr uint32_t kKnown = static_cast<uint32_t>(RigidbodyConstraints::FreezeAll);
    if (j.is_number_integer()) {
        auto bits = j.get<long long>();
        // The sign is tested before the cast, because a negative number would turn into a huge
        // unsigned one. Any bit outside FreezeAll is refused rather than dropped.
        if (bits < 0 || (static_cast<uint64_t>(bits) & ~uint64_t(kKnown)) != 0) {
            return e.message = "constraint bits outside " + std::to_string(kKnown), false;
        }
        v = static_cast<RigidbodyConstraints>(bits);
        return true;
    }
    // The named flags are joined with OR, so order and duplicates do not matter and an empty array
    // means None. Elements must be names; a number inside the array is an error.
    if (j.is_array()) {
        RigidbodyConstraints all = RigidbodyConstraints::None;
        for (size_t i = 0; i < j.size(); ++i) {
            RigidbodyConstraints one;
            if (!ConstraintByName(j[i], one, e)) {
                // Puts the element's index in front of the error path, so a bad third name is
                // reported at "/2".
                e.pointer = "/" + std::to_string(i) + e.pointer;
                return false;
            }
            all = all | one;
        }
        v = all;
        return true;
    }
    if (j.is_string()) return ConstraintByName(j, v, e);
    e.message = "expected constraint bits, a name or an array of names";
    return false;
}

// A value equal to a table entry is written as that name, and any other combination as its number,
// which Read accepts back.
nlohmann::json FieldTraits<RigidbodyConstraints>::Write(const RigidbodyConstraints& v) {
    for (const auto& [name, value] : kConstraintNames) {
        if (value == v) return name;
    }
    return static_cast<uint32_t>(v);
}

std::string Rigidbody::Describe() const {
    return "Rigidbody on '" + GetSceneObject().Name() + "'";
}

// Logs the refused vector. The result is always false, and the void setters cast it away so that
// they can log and leave in one statement.
bool Rigidbody::Refuse(const char* what, const Vec3& v) const {
    Log::Write(Describe() + ": " + what + " " + PhysicsText::Format(v) + " is not a number; refused");
    return false;
}

void Rigidbody::SetMass(float mass) {
    // Written as a negated condition so that NaN, which fails every comparison, is refused along
    // with zero, negative and infinite masses.
    if (!(std::isfinite(mass) && mass > 0)) {
        Log::Write(Describe() + ": mass " + PhysicsText::Format(mass) + " must be above zero; refused");
        return;
    }
    // An unchanged mass returns early, which spares the body a rebuild.
    if (mass == m_mass) return;
    m_mass = mass;
    if (m_world) m_world->RebuildBody(*this);
}

void Rigidbody::SetKinematic(bool isKinematic) {
    if (isKinematic == m_isKinematic) return;
    m_isKinematic = isKinematic;
    if (m_world) m_world->RebuildBody(*this);
}

void Rigidbody::SetContactsWithStatics(bool report) {
    if (report == m_contactsWithStatics) return;
    m_contactsWithStatics = report;
    if (m_world) m_world->RebuildBody(*this);
}

// The choice is stored even when there is no live body or it is kinematic; only a dynamic body is
// updated on the spot.
void Rigidbody::SetUseGravity(bool useGravity) {
    m_useGravity = useGravity;
    btRigidBody* b = Live(m_body);
    if (!b || m_body->kinematic) return;
    int flags = b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    // The flag stops Bullet's world from handing its own gravity to this body. It does not alter
    // the gravity the body already carries, so that is set separately below.
    b->setFlags(useGravity ? flags : flags | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(useGravity ? ToBullet(m_world->Gravity()) : btVector3(0, 0, 0));
    // A sleeping body is not integrated, so one at rest would ignore the change until something
    // else woke it.
    b->activate(true);
}

void Rigidbody::SetDrag(float drag) {
    if (!(std::isfinite(drag) && drag >= 0)) {
        Log::Write(Describe() + ": drag " + PhysicsText::Format(drag) + " must be zero or more; refused");
        return;
    }
    // Only the field changes; unlike friction, nothing is passed to the Bullet body here.
    m_drag = drag;
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    if (!(std::isfinite(angularDrag) && angularDrag >= 0)) {
        Log::Write(Describe() + ": angular drag " + PhysicsText::Format(angularDrag) +
                   " must be zero or more; refused");
        return;
    }
    m_angularDrag = angularDrag;
}

void Rigidbody::SetFriction(float friction) {
    if (!(std::isfinite(friction) && friction >= 0)) {
        Log::Write(Describe() + ": friction " + PhysicsText::Format(friction) +
                   " must be zero or more; refused");
        return;
    }
    m_friction = friction;
    if (btRigidBody* b = Live(m_body)) b->setFriction(friction);
}

void Rigidbody::SetRollingFriction(float rollingFriction) {
    if (!(std::isfinite(rollingFriction) && rollingFriction >= 0)) {
        Log::Write(Describe() + ": rolling friction " + PhysicsText::Format(rollingFriction) +
                   " must be zero or more; refused");
        return;
    }
    m_rollingFriction = rollingFriction;
    if (btRigidBody* b = Live(m_body)) b->setRollingFriction(rollingFriction);
}

void Rigidbody::SetRestitution(float restitution) {
    if (!(std::isfinite(restitution) && restitution >= 0 && restitution <= 1)) {
        Log::Write(Describe() + ": restitution " + PhysicsText::Format(restitution) +
                   " must be from 0 to 1; refused");
        return;
    }
    m_restitution = restitution;
    if (btRigidBody* b = Live(m_body)) b->setRestitution(restitution);
}

void Rigidbody::SetCenterOfMass(const Vec3& centre) {
    if (!Math::IsFinite(centre)) return (void)Refuse("centre of mass", centre);
    m_centerOfMass = centre;
    // An explicit centre switches the automatic one off until ResetCenterOfMass is called.
    m_automaticCenterOfMass = false;
    if (m_world) m_world->RebuildBody(*this);
}

void Rigidbody::ResetCenterOfMass() {
    if (m_automaticCenterOfMass) return;
    m_automaticCenterOfMass = true;
    if (m_world) m_world->RebuildBody(*this);
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    if (!(std::isfinite(radiansPerSecond) && radiansPerSecond >= 0)) {
        Log::Write(Describe() + ": maximum angular velocity " + PhysicsText::Format(radiansPerSecond) +
                   " must be zero or more; refused");
        return;
    }
    m_maxAngularVelocity = radiansPerSecond;
    // Sends the current spin back through the setter, so a lower limit takes effect at once.
    // Raising the limit does not restore speed that was cut earlier.
    SetAngularVelocity(AngularVelocity());
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    m_constraints = constraints;
    // The stored velocities are masked as well as the live ones, so motion along a frozen axis
    // does not linger in the fields.
    m_velocity *= FromBullet(LinearFactor(constraints));
    m_angularVelocity *= FromBullet(AngularFactor(constraints));
    btRigidBody* b = Live(m_body);
    if (!b) return;
    b->setLinearFactor(LinearFactor(constraints));
    b->setAngularFactor(AngularFactor(constraints));
    if (m_body->kinematic) return;
    // Bullet's factors scale forces and impulses applied later, not velocity the body already has.
    // Without this, a body would keep drifting along an axis that has just been frozen.
    b->setLinearVelocity(b->getLinearVelocity() * LinearFactor(constraints));
    b->setAngularVelocity(b->getAngularVelocity() * AngularFactor(constraints));
    b->activate(true);
}

// The live body answers first, because stepping changes the velocity there; the field serves when
// there is none.
Vec3 Rigidbody::Velocity() const {
    btRigidBody* b = Live(m_body);
    return b ? FromBullet(b->getLinearVelocity()) : m_velocity;
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    if (!Math::IsFinite(velocity)) return (void)Refuse("velocity", velocity);
    // Stored before the body is looked up, so the value is kept for a body that is kinematic or
    // not built.
    m_velocity = velocity * FromBullet(LinearFactor(m_constraints));
    btRigidBody* b = Live(m_body);
    if (!b || m_body->kinematic) return;
    b->setLinearVelocity(ToBullet(m_velocity));
    b->activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
    btRigidBody* b = Live(m_body);
    return b ? FromBullet(b->getAngularVelocity()) : m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& angularVelocity) {
    if (!Math::IsFinite(angularVelocity)) return (void)Refuse("angular velocity", angularVelocity);
    // Frozen axes are removed before capping, so they use up none of the allowed speed. With z
    // frozen and a limit of 5, (0, 6, 8) becomes (0, 6, 0) and then (0, 5, 0); capping first would
    // leave only (0, 3, 0).
    m_angularVelocity = Cap(angularVelocity * FromBullet(AngularFactor(m_constraints)),
                            AngularSpeedLimit(m_maxAngularVelocity, Time::FixedDeltaTime()));
    btRigidBody* b = Live(m_body);
    if (!b || m_body->kinematic) return;
    b->setAngularVelocity(ToBullet(m_angularVelocity));
    b->activate(true);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (!Math::IsFinite(force)) return (void)Refuse("force", force);
    if (m_isKinematic) return;
    btRigidBody* b = Live(m_body);
    // The field changes at once but the Bullet body only when it is rebuilt, so the two can
    // disagree for a while. A force is dropped if either is kinematic.
    if (b && m_body->kinematic) return;
    switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
        // Bullet divides force by mass, so an acceleration is multiplied by it first: 3 units on a
        // mass of 2 becomes a force of 6.
        Vec3 newtons = mode == ForceMode::Force ? force : force * m_mass;
        if (b) {
            b->applyCentralForce(ToBullet(newtons));
            b->activate(true);
        } else {
            m_pendingForce += newtons;
        }
        return;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
        // An impulse is divided by mass, so 10 on a mass of 2 adds 5 to the velocity, while
        // VelocityChange adds its value as given. The constraint factor is applied here because
        // setting a velocity directly bypasses Bullet's own linear factor.
        Vec3 change =
            (mode == ForceMode::Impulse ? force / m_mass : force) * FromBullet(LinearFactor(m_constraints));
        if (b) {
            b->setLinearVelocity(b->getLinearVelocity() + ToBullet(change));
            b->activate(true);
        } else {
            m_velocity += change;
        }
        return;
    }
    }
}

Vec3 Rigidbody::Position() const {
    btRigidBody* b = Live(m_body);
    if (!b) return GetTransform().Position();
    // Bullet places a body at its centre of mass, and the inverse offset leads back to the
    // object's origin. For an unrotated body at (5, 3, 0) with an inverse offset of (0, -1, 0),
    // the result is (5, 2, 0).
    return FromBullet((b->getWorldTransform() * m_body->inverseOffset).getOrigin());
}

Quat Rigidbody::Rotation() const {
    btRigidBody* b = Live(m_body);
    if (!b) return GetTransform().Rotation();
    return FromBullet((b->getWorldTransform() * m_body->inverseOffset).getRotation());
}

void Rigidbody::SetPosition(const Vec3& position) {
    if (!Math::IsFinite(position)) return (void)Refuse("position", position);
    // The transform must be set first, since Teleport places the body from it.
    GetTransform().SetPosition(position);
    if (m_world) m_world->Teleport(*this);
}

void Rigidbody::SetRotation(const Quat& rotation) {
    // A quaternion of almost no length has no direction to normalize, so it is refused before the
    // division.
    if (!Finite(rotation) || glm::length(rotation) < 1e-6f) {
        Log::Write(Describe() + ": rotation is not a usable quaternion; refused");
        return;
    }
    GetTransform().SetRotation(glm::normalize(rotation));
    if (m_world) m_world->Teleport(*this);
}

void Rigidbody::MovePosition(const Vec3& position) {
    if (!Math::IsFinite(position)) return (void)Refuse("move position", position);
    // Tests the record rather than the Bullet body, so a request made before the body is built is
    // still kept. With no record the transform moves immediately.
    if (!m_body) return GetTransform().SetPosition(position);
    // Only records the target; neither the body nor the transform moves here. A second call before
    // the target is used replaces the first.
    m_body->hasMovePosition = true;
    m_body->movePosition = position;
}

void Rigidbody::MoveRotation(const Quat& rotation) {
    if (!Finite(rotation) || glm::length(rotation) < 1e-6f) {
        Log::Write(Describe() + ": move rotation is not a usable quaternion; refused");
        return;
    }
    if (!m_body) return GetTransform().SetRotation(glm::normalize(rotation));
    m_body->hasMoveRotation = true;
    m_body->moveRotation = glm::normalize(rotation);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = Live(m_body);
    // A component without a live body counts as not sleeping.
    return b && !b->isActive();
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Live(m_body)) b->activate(true);
}

// Reflected values are written straight into the fields, past the setters' checks, so bad ones are
// replaced here with working defaults instead of being refused with the old value kept.
void Rigidbody::OnValidate() {
    if (!(std::isfinite(m_mass) && m_mass > 0)) {
        Log::Write(Describe() + ": mass " + PhysicsText::Format(m_mass) +
                   " must be above zero; refused, 1 is used");
        m_mass = 1;
    }
    // Takes the field by reference and overwrites it only when it is not finite or lies outside 0
    // to top. Friction passes the largest float as top, which leaves it without a practical upper
    // limit.
    auto surface = [this](float& value, const char* what, float fallback, float top) {
        if (std::isfinite(value) && value >= 0 && value <= top) return;
        Log::Write(Describe() + ": " + what + " " + PhysicsText::Format(value) +
                   " is out of range; refused, " + PhysicsText::Format(fallback) + " is used");
        value = fallback;
    };
    surface(m_friction, "friction", 0.5f, std::numeric_limits<float>::max());
    surface(m_rollingFriction, "rolling friction", 0.0f, std::numeric_limits<float>::max());
    surface(m_restitution, "restitution", 0.0f, 1.0f);
}

void Rigidbody::OnEnable() {
    // The world is stored before joining it, since the setters use this pointer to reach it.
    m_world = &GetScene().System<PhysicsWorld>();
    m_world->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (m_world) m_world->RemoveBody(*this);
}

void Rigidbody::OnDestroy() {
    if (m_world) m_world->RemoveBody(*this);
}

// The strings are the names used in saved data, so renaming one breaks its link to existing
// values. Velocities and pending forces are not listed, being run-time state.
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::m_mass)
        .Field("drag", &Rigidbody::m_drag)
        .Field("angularDrag", &Rigidbody::m_angularDrag)
        .Field("friction", &Rigidbody::m_friction)
        .Field("rollingFriction", &Rigidbody::m_rollingFriction)
        .Field("restitution", &Rigidbody::m_restitution)
        .Field("centerOfMass", &Rigidbody::m_centerOfMass)
        .Field("automaticCenterOfMass", &Rigidbody::m_automaticCenterOfMass)
        .Field("useGravity", &Rigidbody::m_useGravity)
        .Field("isKinematic", &Rigidbody::m_isKinematic)
        .Field("maxAngularVelocity", &Rigidbody::m_maxAngularVelocity)
        .Field("constraints", &Rigidbody::m_constraints)
        .Field("contactsWithStatics", &Rigidbody::m_contactsWithStatics);
}

REGISTER_TYPE(Rigidbody);
