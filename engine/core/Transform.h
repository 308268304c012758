#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <string_view>
#include <vector>

enum class Space { World, Self };

/// Placement of a scene object and its place in the hierarchy. Every scene object has exactly
/// one, made with it.
class Transform : public Component {
public:
    Transform() = default;

    Vec3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vec3& p);
    Quat LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quat& q);
    Vec3 LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vec3& s);
    Vec3 LocalEulerAngles() const { return Math::ToEuler(m_localRotation); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Math::Euler(degrees)); }
    /// Puts back a local position and rotation read from this transform, bit for bit (the
    /// rotation is not normalised again).
    void RestoreLocalPose(const Vec3& position, const Quat& rotation);

    Vec3 Position() const;
    void SetPosition(const Vec3& p);
    Quat Rotation() const;
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    /// World rotation as Euler degrees, each in [0, 360).
    Vec3 EulerAngles() const { return Math::ToEuler(Rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(Math::Euler(degrees)); }
    Vec3 LossyScale() const;

    Vec3 Forward() const { return Rotation() * Math::kForward; }
    Vec3 Right() const { return Rotation() * Math::kRight; }
    Vec3 Up() const { return Rotation() * Math::kUp; }

    const Mat4& LocalToWorld() const;
    /// Moves on when the world matrix changes after it was last read (this or an ancestor moved):
    /// an unchanged stamp since a read means the matrix read then still holds.
    uint32_t MoveStamp() const { return m_moves; }
    /// The inverse of LocalToWorld, kept like it until this or an ancestor moves.
    const Mat4& WorldToLocal() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    /// Rotation only.
    Vec3 TransformDirection(const Vec3& d) const { return Rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const;
    /// Rotation and scale.
    Vec3 TransformVector(const Vec3& v) const;

    /// Turns forward towards the point, up towards world up (or the given up).
    void LookAt(const Vec3& worldPoint, const Vec3& worldUp = Math::kUp);
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void Translate(const Vec3& delta, Space space = Space::Self);

    Transform* Parent() const { return m_parent; }
    /// Re-parents; with keepWorld the world placement stays, otherwise the local values do.
    void SetParent(Transform* parent, bool keepWorld = true);
    size_t ChildCount() const { return m_children.size(); }
    Transform* GetChild(size_t i) const { return m_children[i]; }
    const std::vector<Transform*>& Children() const { return m_children; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    /// A descendant by a path of names separated by '/', or null.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    Transform* Root();

private:
    friend class SceneObject;
    friend class Scene;
    void MarkDirty();
    void Detach();

    Vec3 m_localPosition{0};
    Quat m_localRotation{1, 0, 0, 0};
    Vec3 m_localScale{1};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    mutable Mat4 m_world{1};
    mutable Mat4 m_worldInverse{1};
    mutable Quat m_worldRotation{1, 0, 0, 0};
    mutable bool m_dirty = true;
    mutable bool m_inverseFresh = false; ///< m_worldInverse is the inverse of m_world
    uint32_t m_moves = 0;
};
