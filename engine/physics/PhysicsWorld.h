#pragma once

#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/physics/RaycastHit.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class Collider;
class Rigidbody;
class btCollisionObject;

/// The rigid-body world of one scene (scene.System<PhysicsWorld>()): the bodies and colliders of
/// its active objects. Each fixed step, after the components' physics ticks, it takes kinematic
/// poses from the transforms, steps once by the fixed step, writes dynamic poses back and sends
/// the contacts that began, in a fixed order.
class PhysicsWorld : public SceneSystem {
public:
    /// Made by Scene::System<PhysicsWorld>().
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void AfterFixedTick() override;
    /// While a frame is drawn, every body is shown between its poses after the last two steps,
    /// by how far the game clock is into the next step; a body moved outside the steps is shown
    /// where it is. EndDraw puts every transform back.
    void BeginDraw() override;
    void EndDraw() override;

    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    /// Every layer but "Ignore Raycast".
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

    /// The nearest collider along the ray within maxDistance whose object's layer is in layerMask.
    /// The direction need not be unit length; a zero or non-finite ray hits nothing.
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = kInfinity,
                                      uint32_t layerMask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    /// Every collider on a layer in layerMask that a box meets on its way from one pose to the
    /// other, turning as it goes: into `hits`, cleared first (its storage is reused), nearest first.
    /// The box is its half extents in world units about its centre; a hit's distance is how far
    /// the centre had come, its point and normal where the box first touched. A box that does not
    /// move, or moves away from a collider it already overlaps, meets nothing. Returns the count.
    size_t BoxSweep(const Vec3& halfExtents, const Vec3& fromCentre, const Quat& fromRotation,
                    const Vec3& toCentre, const Quat& toRotation, std::vector<RaycastHit>& hits,
                    uint32_t layerMask = kDefaultRaycastLayers,
                    QueryTriggers triggers = QueryTriggers::Collide);

    /// Units per second squared; (0, -9.81, 0) by default.
    Vec3 Gravity() const { return m_gravity; }
    void SetGravity(const Vec3& gravity);

    // Bullet-side state of bodies and colliders (PhysicsInternals.h).
    struct Body;
    struct Shape;
    struct State;

private:
    friend class Rigidbody;
    friend class Collider;

    void AddBody(Rigidbody& rigidbody);
    void RemoveBody(Rigidbody& rigidbody);
    /// Mass or kinematic flag changed: the body is built again before the next step.
    void RebuildBody(Rigidbody& rigidbody);
    /// Places the body where its transform is, with no sweep.
    void Teleport(Rigidbody& rigidbody);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    Rigidbody* AttachedRigidbody(const Collider& collider);

    void Flush();
    void BuildStatic(Shape& shape);
    void BuildBody(Body& body);
    void TearDown(Body& body);
    void RemoveObject(Shape& shape);
    void MarkDirty(Shape& shape);
    void MarkDirty(Body& body);
    Body* FindOwner(const Collider& collider) const;
    void PlaceTriggers(Body& body);
    void SyncFromTransforms();
    void PrepareBodies(float step);
    void FinishBodies();
    void RecordVelocities();
    void CollectContacts();
    void DispatchContacts();
    void RecordDrawPoses();
    /// The objects a ray on these layers can hit, when they are few; null to walk the broadphase.
    const std::vector<btCollisionObject*>* ObjectsOnLayers(uint32_t layerMask);

    Vec3 m_gravity{0, -9.81f, 0};
    std::unique_ptr<State> m_state;
};
