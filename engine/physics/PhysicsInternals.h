#pragma once

// Bullet-side state of PhysicsWorld, shared by the sources of engine/physics only: nothing outside
// this folder includes it, so Bullet stays out of the game's headers.

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

class Collider;
class Rigidbody;

inline btVector3 ToBullet(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBullet(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBullet(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

/// Bullet keeps a box's margin inside it; small boxes need a smaller one.
inline float BoxMargin(const Vec3& halfExtents) {
    constexpr float kDefaultBoxMargin = 0.04f;
    return std::min(kDefaultBoxMargin, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z}));
}

/// Bullet turns a body by at most a quarter turn per step and gets the rotation wrong above it,
/// so the angular speed is capped below that too.
inline float AngularSpeedLimit(float cap, float step) {
    constexpr float kMaxTurnPerStep = 0.5f * SIMD_HALF_PI * 0.999f; // radians
    return step > 0 ? std::min(cap, kMaxTurnPerStep / step) : cap;
}

/// Per-axis factors of a body's constraints: 0 on a frozen axis.
inline btVector3 LinearFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}
inline btVector3 AngularFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

/// One collider in the world.
struct PhysicsWorld::Shape {
    Collider* collider = nullptr;
    Transform* transform = nullptr;          ///< the collider's
    uint64_t order = 0;                      ///< the collider's contact order
    uint32_t seenMoves = 0;                  ///< its move stamp when seenWorld was last checked
    Body* body = nullptr;                    ///< the body it moves with; null for a static collider
    std::unique_ptr<btCollisionShape> shape; ///< null while unbuilt or refused
    /// Its own collision object: static colliders and triggers. Solid colliders of a body are
    /// part of the body's shape instead.
    std::unique_ptr<btCollisionObject> object;
    btTransform local = btTransform::getIdentity(); ///< pose in the body object's frame
    int childIndex = -1;                            ///< in the body's compound shape
    bool trigger = false;                           ///< as built
    Mat4 seenWorld{0};                              ///< the object's matrix when last synced
    Vec3 builtScale{1};
    bool dirty = false;
    size_t index = 0;         ///< in State::shapes
    bool refusedPose = false; ///< built at a non-finite pose: logged, waits for a finite one
    Vec3 goodPosition{0};     ///< the object's last finite pose, put back when a bad one comes
    Quat goodRotation{1, 0, 0, 0};
};

/// One rigid body in the world.
struct PhysicsWorld::Body {
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;    ///< the rigidbody's, kept at hand for each step
    std::vector<Shape*> members;       ///< colliders moving with it, in attach order
    std::unique_ptr<btRigidBody> body; ///< null while torn down
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty; ///< for a body without solid colliders
    std::vector<Shape*> solids;          ///< by child index of the body's shape
    /// The Bullet body's frame in the object's frame: a lone solid collider's own pose, or the
    /// volume-weighted centre of several.
    btTransform offset = btTransform::getIdentity();
    btTransform inverseOffset = btTransform::getIdentity();
    bool hasOffset = false;

    /// The object's pose from the Bullet body's, and the other way round.
    btTransform ObjectPose() const {
        return hasOffset ? body->getWorldTransform() * inverseOffset : body->getWorldTransform();
    }
    btTransform Frame(const btTransform& objectPose) const {
        return hasOffset ? objectPose * offset : objectPose;
    }
    bool kinematic = false; ///< as built
    Mat4 seenWorld{0};
    uint32_t seenMoves = 0; ///< the transform's move stamp when seenWorld was taken
    Vec3 builtScale{1};
    bool hasTriggers = false; ///< trigger colliders move with it, each an object of its own
    /// The object pose its triggers were last placed at; stale after a rebuild or when a
    /// trigger moved against the body.
    btTransform triggersAt = btTransform::getIdentity();
    bool triggersPlaced = false;
    bool dirty = false;
    bool refusedPose = false;
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    bool moved = false; ///< a kinematic move this step, written back to the transform
    Vec3 movePosition{0};
    Quat moveRotation{1, 0, 0, 0};
    btVector3 preVelocity{0, 0, 0}; ///< just before the step, for relative contact velocities
    btVector3 preAngularVelocity{0, 0, 0};
    // Drawing: the object's world pose after the step before last and after the last step.
    Vec3 drawFromPosition{0}, drawToPosition{0};
    Quat drawFromRotation{1, 0, 0, 0}, drawToRotation{1, 0, 0, 0};
    bool drawRestart = true; ///< the next step starts the history afresh (new body, teleport)
};

/// What a Bullet object stands for (its user index): one collider, or a body.
constexpr int kTagShape = 1;
constexpr int kTagBody = 2;

/// The collider behind a Bullet object; for a body, its solid collider by child index.
inline PhysicsWorld::Shape* ShapeOf(const btCollisionObject* object, int childIndex) {
    if (object->getUserIndex() == kTagShape)
        return static_cast<PhysicsWorld::Shape*>(object->getUserPointer());
    if (object->getUserIndex() != kTagBody) return nullptr;
    auto* body = static_cast<PhysicsWorld::Body*>(object->getUserPointer());
    if (body->solids.empty()) return nullptr;
    if (!body->compound) return body->solids.front();
    if (childIndex < 0 || childIndex >= static_cast<int>(body->solids.size())) return nullptr;
    return body->solids[childIndex];
}

/// Whether a query by layer mask and trigger choice sees the collider.
inline bool QueryAccepts(const PhysicsWorld::Shape& s, uint32_t layerMask, QueryTriggers triggers) {
    if (s.trigger ? triggers == QueryTriggers::Ignore : triggers == QueryTriggers::Only) return false;
    const int layer = s.collider->GetSceneObject().Layer();
    return ((layerMask >> layer) & 1u) != 0;
}

/// A pair of colliders, the one registered first on the left.
struct PhysicsPairKey {
    uint64_t a = 0;
    uint64_t b = 0;
    friend bool operator==(const PhysicsPairKey&, const PhysicsPairKey&) = default;
    friend auto operator<=>(const PhysicsPairKey&, const PhysicsPairKey&) = default;
};

/// The deepest point of one pair's contact in the step. Small, as every touching pair has one
/// each step: where and how it touches is read from Bullet's point only for a pair that begins.
struct PhysicsContact {
    PhysicsPairKey key;
    PhysicsWorld::Shape* a = nullptr;
    PhysicsWorld::Shape* b = nullptr;
    float distance = 0;
    bool swapped = false;                   ///< a is Bullet's body 1
    const btManifoldPoint* point = nullptr; ///< valid until the next step
};

/// A contact that began, held by reference so that handlers may destroy anything.
struct PhysicsEnter {
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    bool trigger = false;
    Vec3 point{0};
    Vec3 normalOnB{0};
    Vec3 velocityA{0}, velocityB{0}; ///< of each side at the point, before the step
    float distance = 0;
};

struct PhysicsWorld::State {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<Body>> bodies; ///< in registration order
    /// In registration order; null where one left, until enough have left to close the gaps.
    std::vector<std::unique_ptr<Shape>> shapes;
    size_t shapeGaps = 0;
    std::vector<Shape*> dirtyShapes;
    std::vector<Body*> dirtyBodies;
    uint64_t nextContactOrder = 1;

    std::vector<PhysicsContact> contacts; ///< this step's, sorted by key
    std::vector<PhysicsPairKey> touching; ///< pairs in contact after the last step, sorted
    std::vector<PhysicsPairKey> nextTouching;
    std::vector<PhysicsEnter> enters;      ///< to send after the step
    std::vector<Ref<Component>> receivers; ///< scratch for one send

    /// A transform shown at its blended pose while a frame is drawn, and what to put back.
    struct Drawn {
        Transform* transform;
        int depth;      ///< in the hierarchy: parents are placed before their children
        uint32_t order; ///< registration order, to keep the sort stable
        Vec3 localPosition;
        Quat localRotation;
        Vec3 position;
        Quat rotation;
    };
    std::vector<Drawn> drawn;
    bool drawing = false; ///< a frame was drawn: the draw poses are kept from then on

    /// Moves on whenever a Bullet object joins or leaves the world.
    uint64_t objectsVersion = 0;
    /// The objects with colliders on the layers of a ray mask, for masks that pick out a few: a
    /// ray then tests those instead of walking the whole broadphase (the aim preview casts 25 a
    /// frame at the ramps' layer).
    struct LayerObjects {
        uint32_t mask = 0;
        uint64_t objectsVersion = UINT64_MAX;
        uint64_t layerChanges = UINT64_MAX;
        bool few = false;
        std::vector<btCollisionObject*> objects;
    };
    std::vector<LayerObjects> layerObjects;
};
