/*
 * Supplies a sphere's world-space radius from its local radius and the object's scale, refusing
 * any that is not finite and above zero.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsText.h"

#include <algorithm>
#include <cmath>

void SphereCollider::SetRadius(float radius) {
    if (!(std::isfinite(radius) && radius > 0)) {
        Log::Write(Describe() + ": radius " + PhysicsText::Format(radius) + " must be above zero; refused");
        return;
    }
    m_radius = radius;
    ShapeChanged();
}

bool SphereCollider::Geometry(const Vec3& scale, ColliderGeometry& out, std::string& why) const {
    // The largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5. The product is checked
    // because the scale can still make it zero or infinite.
    float r = m_radius * std::max({scale.x, scale.y, scale.z});
    if (!(std::isfinite(r) && r > 0)) {
        why = "radius " + PhysicsText::Format(m_radius) + " at scale " + PhysicsText::Format(scale) +
              " must be above zero";
        return false;
    }
    out.kind = ColliderGeometry::Kind::Sphere;
    out.radius = r;
    return true;
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Base<Collider>().Field("radius", &SphereCollider::m_radius);
}

REGISTER_TYPE(SphereCollider);
