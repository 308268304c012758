/*
 * Keeps a capsule's local radius, height and axis and turns them into world units. The setters
 * refuse bad values and keep the old ones; Geometry repeats the checks, since reflection binds the
 * fields directly and the scale can spoil a good value.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsText.h"

#include <algorithm>
#include <cmath>

void CapsuleCollider::SetRadius(float radius) {
    // Written as a negated condition so that NaN is refused as well.
    if (!(std::isfinite(radius) && radius > 0)) {
        Log::Write(Describe() + ": radius " + PhysicsText::Format(radius) + " must be above zero; refused");
        return;
    }
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (!(std::isfinite(height) && height >= 0)) {
        Log::Write(Describe() + ": height " + PhysicsText::Format(height) + " must be zero or more; refused");
        return;
    }
    m_height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Log::Write(Describe() + ": direction " + std::to_string(axis) + " must be 0, 1 or 2; refused");
        return;
    }
    m_direction = axis;
    ShapeChanged();
}

bool CapsuleCollider::Geometry(const Vec3& scale, ColliderGeometry& out, std::string& why) const {
    // Must come before the axis is used to index the scale.
    if (m_direction < 0 || m_direction > 2) {
        why = "direction " + std::to_string(m_direction) + " must be 0, 1 or 2";
        return false;
    }
    int a = m_direction;
    // A capsule stays round, so the larger of the two cross scales wins. With radius 0.5, height
    // 2, axis 1 and scale (2, 3, 1), r is 1 and h is 6.
    float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    float r = m_radius * across;
    float h = m_height * scale[a];
    if (!(std::isfinite(r) && r > 0 && std::isfinite(h) && h >= 0)) {
        why = "radius " + PhysicsText::Format(m_radius) + " and height " + PhysicsText::Format(m_height) +
              " at scale " + PhysicsText::Format(scale) +
              " need a radius above zero and a height of zero or more";
        return false;
    }
    out.kind = ColliderGeometry::Kind::Capsule;
    out.radius = r;
    // The two end spheres alone need 2 * r, so a shorter height becomes a sphere.
    out.height = std::max(h, 2 * r);
    out.axis = a;
    return true;
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Base<Collider>()
        .Field("radius", &CapsuleCollider::m_radius)
        .Field("height", &CapsuleCollider::m_height)
        .Field("direction", &CapsuleCollider::m_direction);
}

REGISTER_TYPE(CapsuleCollider);
