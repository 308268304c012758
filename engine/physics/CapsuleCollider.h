#pragma once

#include "engine/physics/Collider.h"

/// A capsule collider: a cylinder with half-sphere ends along one local axis. A height below
/// twice the radius makes a sphere.
class CapsuleCollider : public Collider {
public:
    /// Local units, above zero.
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    /// End to end, local units, zero or more.
    float Height() const { return m_height; }
    void SetHeight(float height);
    /// 0 along x, 1 along y, 2 along z.
    int Direction() const { return m_direction; }
    void SetDirection(int axis);

    bool Geometry(const Vec3& scale, ColliderGeometry& out, std::string& why) const override;

    static void Reflect(TypeBuilder<CapsuleCollider>& t);

private:
    float m_radius = 0.5f;
    float m_height = 2;
    int m_direction = 1;
};
