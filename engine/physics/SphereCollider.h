#pragma once

#include "engine/physics/Collider.h"

/// A sphere collider; a non-uniform scale takes its largest axis.
class SphereCollider : public Collider {
public:
    /// Local units, above zero.
    float Radius() const { return m_radius; }
    void SetRadius(float radius);

    bool Geometry(const Vec3& scale, ColliderGeometry& out, std::string& why) const override;

    static void Reflect(TypeBuilder<SphereCollider>& t);

private:
    float m_radius = 0.5f;
};
