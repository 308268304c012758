#pragma once

#include "engine/math/Math.h"

class Collider;
class Rigidbody;
class SceneObject;

/// Whether a query meets trigger colliders: as well as solid ones, not at all, or only them.
enum class QueryTriggers { Collide, Ignore, Only };

/// The nearest hit of a ray cast. The pointers are valid until objects are next destroyed (the end
/// of the frame); hold a Ref to keep one longer.
struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;  ///< the collider's object
    Rigidbody* rigidbody = nullptr; ///< the body the collider moves with; null for a static collider
    Vec3 point{0};                  ///< world position of the hit
    Vec3 normal{0};                 ///< surface normal at the hit, unit length
    float distance = 0;             ///< world units from the ray's origin
};
