#pragma once

#include "engine/physics/Collider.h"

/// A box collider.
class BoxCollider : public Collider {
public:
    /// Full edge lengths in the object's local space, each above zero.
    Vec3 Size() const { return m_size; }
    void SetSize(const Vec3& size);

    bool Geometry(const Vec3& scale, ColliderGeometry& out, std::string& why) const override;

    static void Reflect(TypeBuilder<BoxCollider>& t);

private:
    Vec3 m_size{1};
};
