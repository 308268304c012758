/*
 * Keeps a box's local size and turns it into world half extents for the physics world. SetSize
 * refuses bad input early, while Geometry checks again because reflection binds the field directly
 * and the scale may be zero.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsText.h"

#include <cmath>

namespace {
bool ValidSize(const Vec3& s) {
    return Math::IsFinite(s) && s.x > 0 && s.y > 0 && s.z > 0;
}
} // namespace

void BoxCollider::SetSize(const Vec3& size) {
    if (!ValidSize(size)) {
        Log::Write(Describe() + ": size " + PhysicsText::Format(size) +
                   " needs three sides above zero; refused");
        return;
    }
    m_size = size;
    ShapeChanged();
}

bool BoxCollider::Geometry(const Vec3& scale, ColliderGeometry& out, std::string& why) const {
    // Size (2, 1, 4) at scale (1, 3, 0.5) gives half extents (1, 1.5, 1).
    Vec3 extents = m_size * scale * 0.5f;
    if (!ValidSize(extents)) {
        why = "size " + PhysicsText::Format(m_size) + " at scale " + PhysicsText::Format(scale) +
              " needs three sides above zero";
        return false;
    }
    out.kind = ColliderGeometry::Kind::Box;
    out.halfExtents = extents;
    return true;
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Base<Collider>().Field("size", &BoxCollider::m_size);
}

REGISTER_TYPE(BoxCollider);
