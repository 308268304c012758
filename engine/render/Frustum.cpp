/*
 * Turns a view-projection matrix into six normalised planes and tests spheres against them.
 */
#include "engine/render/Frustum.h"

#include <algorithm>

Frustum::Frustum(const Mat4& viewProjection) {
    Mat4 t = glm::transpose(viewProjection);
    // A point is inside when -w <= x <= w, so row 3 plus row 0 gives the left plane, and so on.
    m_planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (Vec4& p : m_planes)
        p /= std::max(glm::length(Vec3(p)), 1e-12f);
}

bool Frustum::SphereVisible(const Vec3& centre, float radius) const {
    for (const Vec4& p : m_planes) {
        // Being behind one plane settles it; a sphere near a corner may pass though unseen.
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    }
    return true;
}
