/*
 * Keeps local position, rotation and scale as the source of truth and works out world values on
 * demand. A setter stores a local value and marks the subtree dirty; the next read through
 * LocalToWorld rebuilds matrix and rotation, cleaning ancestors first, and WorldToLocal adds the
 * inverse when asked for. World setters convert into the parent's space and end in the local
 * setters. SetParent keeps the child lists, the cached values and the scene's root list in step,
 * so the order of its calls matters.
 */
#include "engine/core/Transform.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

void Transform::MarkDirty() {
    // A clean transform has clean ancestors, so a dirty one already has dirty descendants.
    if (m_dirty) return;
    m_dirty = true;
    // Rises only on the change from clean to dirty: three moves with no read between them count
    // once, since no newer matrix was handed out.
    ++m_moves;
    for (Transform* c : m_children)
        c->MarkDirty();
}

const Mat4& Transform::LocalToWorld() const {
    if (m_dirty) {
        // Translation × rotation × scale, composed directly: the same values as multiplying the
        // three matrices, without the 128 multiplications by 0 and 1 of doing so.
        Mat4 local = glm::mat4_cast(m_localRotation);
        local[0] *= m_localScale.x;
        local[1] *= m_localScale.y;
        local[2] *= m_localScale.z;
        local[3] = Vec4(m_localPosition, 1);
        if (m_parent) {
            // The recursion leaves each ancestor clean before this one is marked clean, which is
            // the rule MarkDirty's early return rests on.
            m_world = m_parent->LocalToWorld() * local;
            // Kept apart from the matrix, whose columns also carry scale; normalising stops
            // rounding error from growing down a deep chain.
            m_worldRotation = glm::normalize(m_parent->Rotation() * m_localRotation);
        } else {
            m_world = local;
            m_worldRotation = m_localRotation;
        }
        m_dirty = false;
        m_inverseFresh = false;
    }
    return m_world;
}

const Mat4& Transform::WorldToLocal() const {
    const Mat4& world = LocalToWorld();
    if (!m_inverseFresh) {
        m_worldInverse = glm::inverse(world);
        m_inverseFresh = true;
    }
    return m_worldInverse;
}

void Transform::SetLocalPosition(const Vec3& p) {
    m_localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
    m_localRotation = glm::normalize(q);
    MarkDirty();
}

void Transform::RestoreLocalPose(const Vec3& position, const Quat& rotation) {
    m_localPosition = position;
    m_localRotation = rotation;
    MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
    m_localScale = s;
    MarkDirty();
}

Vec3 Transform::Position() const {
    return Vec3(LocalToWorld()[3]);
}

void Transform::SetPosition(const Vec3& p) {
    if (m_parent) {
        SetLocalPosition(Vec3(m_parent->WorldToLocal() * Vec4(p, 1)));
    } else {
        SetLocalPosition(p);
    }
}

Quat Transform::Rotation() const {
    LocalToWorld();
    return m_worldRotation;
}

void Transform::SetRotation(const Quat& q) {
    if (m_parent) {
        SetLocalRotation(glm::inverse(m_parent->Rotation()) * q);
    } else {
        SetLocalRotation(q);
    }
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetRotation(q);
    SetPosition(p);
}

Vec3 Transform::LossyScale() const {
    const Mat4& m = LocalToWorld();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    return Vec3(LocalToWorld() * Vec4(p, 1));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(WorldToLocal() * Vec4(p, 1));
}
Vec3 Transform::InverseTransformDirection(const Vec3& d) const {
    return glm::inverse(Rotation()) * d;
}
Vec3 Transform::TransformVector(const Vec3& v) const {
    return Vec3(LocalToWorld() * Vec4(v, 0));
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
    Vec3 dir = worldPoint - Position();
    // A point at the object's own position gives no direction, so the rotation stays.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(Math::LookRotation(dir, worldUp));
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
    Quat r = Math::Euler(eulerDegrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; on the left, as below, about
        // the world's.
        SetLocalRotation(m_localRotation * r);
    } else {
        SetRotation(r * Rotation());
    }
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    Quat r = Math::AngleAxis(degrees, axis);
    if (space == Space::Self) {
        SetLocalRotation(m_localRotation * r);
    } else {
        SetRotation(r * Rotation());
    }
}

void Transform::Translate(const Vec3& delta, Space space) {
    SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Detach() {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == m_parent) return;
    if (parent && (parent == this || parent->IsChildOf(this))) {
        Log::Write("Transform: cannot parent '" + GetSceneObject().Name() + "' under its own descendant");
        return;
    }
    if (parent && &parent->GetScene() != &GetScene()) {
        Log::Write("Transform: cannot parent '" + GetSceneObject().Name() + "' into another scene");
        return;
    }
    // Read before Detach, because the world values depend on the old parent.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    SceneObject& self = GetSceneObject();
    self.WillChangeParent();
    Detach();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    // MarkDirty returns at once on a dirty transform; starting clean ensures that the stamp moves
    // and the subtree is marked.
    m_dirty = false;
    MarkDirty();
    if (keepWorld) {
        SetRotation(worldRot);
        SetPosition(worldPos);
        Vec3 parentScale = parent ? parent->LossyScale() : Vec3(1);
        // World scale 2 under a parent of scale 4 gives local 0.5. The floor keeps a parent scale
        // of 0 from dividing by zero.
        SetLocalScale(worldScale / glm::max(parentScale, Vec3(1e-6f)));
    }
    // Comes last, so that any activation change it triggers sees the finished placement.
    self.DidChangeParent();
}

int Transform::SiblingIndex() const {
    if (!m_parent) return GetSceneObject().RootIndex();
    auto& s = m_parent->m_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    s.erase(std::find(s.begin(), s.end(), this));
    // The index counts places after the removal: moving A to 2 in A, B, C leaves B, C, and
    // inserting at 2 gives B, C, A; an index of 9 is clamped to the same end.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// Goes down one level per name, taking the first child that matches and not trying a later one of
// the same name. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->m_children) {
            if (c->GetSceneObject().Name() == name) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent) {
        if (t == ancestor) return true;
    }
    return false;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->m_parent)
        t = t->m_parent;
    return t;
}
