#pragma once

#include "engine/math/Math.h"

/// A collider's shape in world units (after its object's scale), centred on the collider's centre
/// and turned with its object.
struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule };

    Kind kind = Kind::Box;
    Vec3 halfExtents{0.5f}; ///< box
    float radius = 0.5f;    ///< sphere and capsule
    float height = 2;       ///< capsule, end to end (at least twice the radius)
    int axis = 1;           ///< capsule: 0 along x, 1 along y, 2 along z

    /// Cubic world units; weights the centre of mass of a body made of several colliders.
    float Volume() const;
};
