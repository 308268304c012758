#pragma once

#include "engine/math/Math.h"

#include <array>

/// The six planes of a view volume (a, b, c, d with the normal pointing inwards), from a
/// view-projection matrix.
class Frustum {
public:
    explicit Frustum(const Mat4& viewProjection);

    /// False only when the sphere lies wholly outside one of the planes.
    bool SphereVisible(const Vec3& centre, float radius) const;

private:
    std::array<Vec4, 6> m_planes;
};
