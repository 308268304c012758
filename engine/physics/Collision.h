#pragma once

#include "engine/math/Math.h"

class Collider;
class Rigidbody;
class SceneObject;

/// What a component learns of a solid contact that has just begun (OnCollisionEnter). Seen from
/// the receiving side: "other" is the collider it touched. Valid for the call only.
struct Collision {
    Collider* collider = nullptr;     ///< the other collider
    SceneObject* object = nullptr;    ///< the other collider's object
    Rigidbody* rigidbody = nullptr;   ///< the body the other collider moves with; null when static
    Collider* thisCollider = nullptr; ///< the receiving side's collider
    Vec3 point{0};                    ///< world position of the deepest contact point
    Vec3 normal{0}; ///< unit contact normal, pointing from the other collider towards this one
    /// Velocity of the other side relative to this one at the contact point, just before the
    /// step, units per second.
    Vec3 relativeVelocity{0};
    float separation = 0; ///< signed distance of the deepest point (negative: overlap)
};
