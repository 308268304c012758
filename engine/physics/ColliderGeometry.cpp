/*
 * Computes the volume of a box, sphere or capsule from its world measures.
 */
#include "engine/physics/ColliderGeometry.h"

#include <algorithm>

float ColliderGeometry::Volume() const {
    constexpr float kPi = 3.14159265358979f;
    switch (kind) {
    case Kind::Box:
        return 8 * halfExtents.x * halfExtents.y * halfExtents.z;
    case Kind::Sphere:
        return 4.0f / 3.0f * kPi * radius * radius * radius;
    case Kind::Capsule: {
        // Height counts end to end: radius 0.5 and height 2 leave a cylinder of 1 between the half
        // spheres.
        float cylinder = std::max(0.0f, height - 2 * radius);
        return kPi * radius * radius * cylinder + 4.0f / 3.0f * kPi * radius * radius * radius;
    }
    }
    return 0;
}
