/*
 * Keeps a Bullet dynamics world in step with the scene: colliders and rigidbodies become Shape and
 * Body records, which are built into Bullet objects, simulated once per fixed tick and written
 * back to their transforms. Adding or changing a component marks its record dirty, and Flush later
 * works out which body owns each dirty collider and does the building; the tick and Raycast call
 * it before they touch the world. A tick pulls scene moves into Bullet, damps velocities, steps,
 * writes poses back and then calls contact handlers, in that order, because each stage reads what
 * the one before it left. Two callbacks inside the step record velocities before the solver and
 * gather new contacts after it. BeginDraw and EndDraw must bracket a drawn frame, since blended
 * poses sit on the transforms between them.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsText.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Collision groups. Statics never meet statics, and kinematic solids meet neither statics nor
// each other: such pairs give no response, so the broadphase drops them unless the kinematic body
// asks for their contact events. Every group is listed explicitly, so kinematic bodies still meet
// static triggers.
constexpr int kStaticSolid = 1 << 6;
constexpr int kStaticTrigger = 1 << 7;
constexpr int kKinematic = 1 << 8;
constexpr int kDynamic = 1 << 9;
constexpr int kBodyTrigger = 1 << 10;
constexpr int kAllGroups = kStaticSolid | kStaticTrigger | kKinematic | kDynamic | kBodyTrigger;
// Bullet's default pair filter wants both sides to accept each other. This mask always accepts
// kinematic bodies, so the kinematic side's mask decides whether such a pair exists.
constexpr int kStaticSolidMask = kDynamic | kKinematic | kBodyTrigger;
constexpr int kStaticTriggerMask = kKinematic | kDynamic | kBodyTrigger;
// Two kinematic bodies both need kKinematicContactsMask to meet, because either side's plain mask
// is enough to drop the pair.
constexpr int kKinematicMask = kStaticTrigger | kDynamic | kBodyTrigger;
/// A kinematic body that reports its solid contacts with statics and other kinematic bodies.
constexpr int kKinematicContactsMask = kKinematicMask | kStaticSolid | kKinematic;

constexpr float kMaxRayLength = 1e5f; ///< world units; float hits beyond this mean little
constexpr float kPoseTolerance = 1e-4f;

// Compares bits, not values: 0 and -0 differ, while a matrix holding the same NaN bits twice
// counts as unchanged, so a broken transform that stays put is not handled again on every tick.
bool SameMatrix(const Mat4& a, const Mat4& b) {
    return std::memcmp(&a, &b, sizeof(Mat4)) == 0;
}
// Exact on purpose, without a tolerance, as it guards a skip: even a tiny move must still reach
// the trigger objects. A NaN never compares equal, so such a pose is never skipped.
bool SamePose(const btTransform& a, const btTransform& b) {
    for (int i = 0; i < 3; ++i) {
        if (a.getOrigin()[i] != b.getOrigin()[i]) return false;
        for (int j = 0; j < 3; ++j) {
            if (a.getBasis()[i][j] != b.getBasis()[i][j]) return false;
        }
    }
    return true;
}
bool Finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
// Bullet stores the rotation as a 3x3 matrix; turning it into a quaternion first leaves four
// values to test instead of nine.
bool Finite(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return Finite(t.getOrigin()) && std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
           std::isfinite(q.w());
}
// Drops the sign of a scale, so an object mirrored with (-2, 1, 1) builds its colliders as (2, 1,
// 1), and flipping a sign alone does not count as a change of scale.
Vec3 Abs(const Vec3& v) {
    return glm::abs(v);
}
// The tolerance is relative above 1 and absolute below it: a built scale of 50 may drift by 0.005,
// one of 0.01 by 0.0001. Without the slack, rounding in the scale of a turning object could cause
// a rebuild.
bool ScaleChanged(const Vec3& now, const Vec3& built) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(now[i] - built[i]) > kPoseTolerance * std::max(1.0f, std::abs(built[i]))) return true;
    }
    return false;
}
bool Near(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > kPoseTolerance * kPoseTolerance) return false;
    return std::abs(a.getRotation().dot(b.getRotation())) > 1 - kPoseTolerance * kPoseTolerance;
}
btTransform Pose(const Vec3& p, const Quat& q) {
    return btTransform(ToBullet(q), ToBullet(p));
}
// Shortens a vector to the cap and keeps its direction: (0, 30, 40) has length 50, so a cap of 10
// scales it by 0.2 to (0, 6, 8). Comparing squares avoids the root in the common case, and a zero
// vector never reaches the division.
btVector3 CapLength(const btVector3& v, float cap) {
    btScalar len2 = v.length2();
    return len2 > cap * cap ? v * (cap / std::sqrt(len2)) : v;
}
std::string Named(const Component& c, const char* kind) {
    return std::string(kind) + " on '" + c.GetSceneObject().Name() + "'";
}

// The caller owns the returned shape and must keep it alive for as long as a Bullet object or
// compound points at it, since Bullet stores plain pointers.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderGeometry& g) {
    switch (g.kind) {
    case ColliderGeometry::Kind::Box: {
        auto box = std::make_unique<btBoxShape>(ToBullet(g.halfExtents));
        // Bullet takes a box's margin out of its inner dimensions, so the outer size stays at
        // halfExtents whatever margin is set.
        box->setMargin(BoxMargin(g.halfExtents));
        return box;
    }
    case ColliderGeometry::Kind::Sphere:
        return std::make_unique<btSphereShape>(g.radius);
    case ColliderGeometry::Kind::Capsule: {
        // Bullet's capsule height leaves out the two round caps. A height of 2 with radius 0.5
        // gives a cylinder of 1; a height of 0.8 would give -0.2, so it is held at 0 and the
        // capsule becomes a sphere.
        float cylinder = std::max(0.0f, g.height - 2 * g.radius);
        if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(g.radius, cylinder);
        if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(g.radius, cylinder);
        return std::make_unique<btCapsuleShape>(g.radius, cylinder);
    }
    }
    return nullptr;
}

/// The collider's world pose: its centre, turned with its object. False when not finite.
bool ColliderPose(const Collider& c, btTransform& out) {
    const Transform& t = c.GetTransform();
    // TransformPoint applies the object's scale to the centre. The pose itself carries no scale;
    // the size goes into the shape through the collider's geometry instead.
    Vec3 centre = t.TransformPoint(c.Center());
    Quat rotation = t.Rotation();
    if (!Math::IsFinite(centre) || !Finite(rotation)) return false;
    out = Pose(centre, rotation);
    return true;
}

/// Which value made ColliderPose fail, for the log: "position (..) is not a number" or the centre.
std::string PoseFault(const Collider& c) {
    const Transform& t = c.GetTransform();
    // With a finite position and rotation, what is left to blame is the centre, either as entered
    // or after the transform's scale has been applied to it.
    if (Math::IsFinite(t.Position()) && Finite(t.Rotation()))
        return "centre " + PhysicsText::Format(c.Center()) + " (in the world " +
               PhysicsText::Format(t.TransformPoint(c.Center())) + ") is not a finite number";
    return "position " + PhysicsText::Format(t.Position()) + " is not a number";
}

// The tag has to be tested before the cast: the user pointer holds a Body under kTagBody but a
// Shape under kTagShape.
bool IsCompound(const btCollisionObject* object) {
    return object->getUserIndex() == kTagBody &&
           static_cast<PhysicsWorld::Body*>(object->getUserPointer())->compound;
}

// Velocity of one point of a body as it was before the solver ran: linear part plus spin cross
// lever arm. A spin of (0, 2, 0) at a point (1, 0, 0) from the centre of mass adds (0, 0, -2).
// Colliders without a body give zero.
Vec3 VelocityAt(const PhysicsWorld::Body* body, const btVector3& point) {
    if (!body || !body->body) return Vec3(0);
    btVector3 r = point - body->body->getCenterOfMassPosition();
    return FromBullet(body->preVelocity + body->preAngularVelocity.cross(r));
}

/// Ray filter by layer and trigger flag. It decides per collider, also inside a body's shape,
/// and never relies on Bullet's group masks (which are two-way and stop on triggers).
struct RayFilter : btCollisionWorld::RayResultCallback {
    uint32_t layerMask = 0;
    QueryTriggers triggers = QueryTriggers::Collide;
    // Kept next to Bullet's own m_collisionObject because that names a whole body, while the hit
    // must name one collider inside it.
    PhysicsWorld::Shape* best = nullptr;
    btVector3 normal{0, 0, 0};

    bool Accepts(const PhysicsWorld::Shape& s) const { return QueryAccepts(s, layerMask, triggers); }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kTagShape)
            return Accepts(*static_cast<PhysicsWorld::Shape*>(object->getUserPointer()));
        // A body's own object holds its solid colliders only.
        return object->getUserIndex() == kTagBody && triggers != QueryTriggers::Only;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet passes the child's index in m_triangleIndex; -1 stands for a
        // hit that came without shape information.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysicsWorld::Shape* s = ShapeOf(r.m_collisionObject, child);
        // Returning the closest fraction unchanged lets the ray pass through a refused collider
        // and go on to what lies behind it. At equal fractions the collider met first stays.
        if (!s || !Accepts(*s) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // Bullet reads this member to cut the rest of the search short, so it has to shrink
        // together with best and normal.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = s;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

} // namespace

PhysicsWorld::PhysicsWorld(Scene&) : m_state(std::make_unique<State>()) {
    // A contact bounces as much as its bouncier side: a light prop set to bounce flies off the
    // car's body, which has none. Grip stays the product of both sides.
    gCalculateCombinedRestitutionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
        // The hook is a global of Bullet and therefore holds for all worlds in the process.
        // Bounces of 0.6 and 0 combine to 0.6, where Bullet's default product would give 0.
        return std::max(a->getRestitution(), b->getRestitution());
    };
    btDiscreteDynamicsWorld& world = m_state->world;
    world.setGravity(ToBullet(m_gravity));
    // Statics sleep and are re-boxed when they move (SyncFromTransforms), so only moving objects
    // are updated each step.
    world.setForceUpdateAllAabbs(false);
    // The final true makes this a pre-tick callback, run before Bullet detects and solves
    // contacts. The world's user info is set to this object here, and both callbacks reach it that
    // way.
    world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar) {
            static_cast<PhysicsWorld*>(w->getWorldUserInfo())->RecordVelocities();
        },
        this, true);
    world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar) {
            static_cast<PhysicsWorld*>(w->getWorldUserInfo())->CollectContacts();
        },
        this, false);
}

PhysicsWorld::~PhysicsWorld() {
    // Components leave before the scene's systems go; any still here lose their link.
    for (auto& b : m_state->bodies) {
        // TearDown comes before the links are cut because it stores the last velocities through
        // b->rigidbody.
        TearDown(*b);
        b->rigidbody->m_world = nullptr;
        b->rigidbody->m_body = nullptr;
    }
    for (auto& s : m_state->shapes) {
        // Slots of removed colliders stay in the list as null until RemoveCollider compacts it, so
        // a walk over shapes has to test for them.
        if (!s) continue;
        RemoveObject(*s);
        s->collider->m_world = nullptr;
        s->collider->m_shape = nullptr;
    }
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    if (!Math::IsFinite(gravity)) {
        Log::Write("PhysicsWorld: gravity " + PhysicsText::Format(gravity) + " is not a number; refused");
        return;
    }
    // Kept here as well as in Bullet, because BuildBody reads it for bodies built later.
    m_gravity = gravity;
    m_state->world.setGravity(ToBullet(gravity));
    // Bullet's setGravity hands the value on to awake bodies only. Sleeping ones get it here and
    // are woken, otherwise a body at rest would not react to the new direction.
    for (auto& b : m_state->bodies) {
        if (!b->body || b->kinematic || !b->rigidbody->m_useGravity) continue;
        b->body->setGravity(ToBullet(gravity));
        b->body->activate(true);
    }
}

// Registration. Building waits for Flush, so that a body and its colliders, which enable one by
// one, are built once.

void PhysicsWorld::AddBody(Rigidbody& rigidbody) {
    // m_body doubles as the sign of being registered, which makes a second call harmless.
    if (rigidbody.m_body) return;
    auto owned = std::make_unique<Body>();
    Body* b = owned.get();
    b->rigidbody = &rigidbody;
    b->transform = &rigidbody.GetTransform();
    rigidbody.m_body = b;
    m_state->bodies.push_back(std::move(owned));
    MarkDirty(*b);
    // Colliders below may now move with this body instead of being static or an ancestor's.
    for (Collider* c : rigidbody.GetSceneObject().GetComponentsInChildren<Collider>()) {
        // Marking is enough: Flush compares the owner it finds with the recorded one and moves the
        // collider only when they differ.
        if (c->m_shape) MarkDirty(*c->m_shape);
    }
}

void PhysicsWorld::RemoveBody(Rigidbody& rigidbody) {
    Body* b = rigidbody.m_body;
    if (!b) return;
    TearDown(*b);
    // The members lose their owner and become dirty, so the next Flush hands them to a rigidbody
    // further up or builds them as statics.
    for (Shape* s : b->members) {
        s->body = nullptr;
        MarkDirty(*s);
    }
    // The dirty list holds plain pointers, so the entry must go before the record is freed two
    // lines below.
    std::erase(m_state->dirtyBodies, b);
    rigidbody.m_body = nullptr;
    std::erase_if(m_state->bodies, [b](const auto& p) { return p.get() == b; });
}

void PhysicsWorld::RebuildBody(Rigidbody& rigidbody) {
    if (!rigidbody.m_body) return;
    // The Bullet body goes at once and leaves its velocity on the component; the new one is built
    // at the next Flush and starts from that velocity.
    TearDown(*rigidbody.m_body);
    MarkDirty(*rigidbody.m_body);
}

void PhysicsWorld::Teleport(Rigidbody& rigidbody) {
    Body* b = rigidbody.m_body;
    if (!b) return;
    // A pending move would otherwise be applied on the next tick and pull the body away from where
    // it was just put.
    b->hasMovePosition = b->hasMoveRotation = false;
    b->drawRestart = true;
    if (!b->body) return; // built where the transform is
    Transform& t = rigidbody.GetTransform();
    btTransform frame = b->Frame(Pose(t.Position(), t.Rotation()));
    b->body->setWorldTransform(frame);
    // Setting the interpolation pose too is what makes this a jump. Bullet derives a kinematic
    // body's velocity from the gap between the two poses and would otherwise see a very fast move.
    b->body->setInterpolationWorldTransform(frame);
    b->body->activate(true);
    m_state->world.updateSingleAabb(b->body.get());
    // Recording the transform as already seen keeps SyncFromTransforms from applying the same move
    // a second time.
    b->seenWorld = t.LocalToWorld();
    b->seenMoves = t.MoveStamp();
    PlaceTriggers(*b);
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.m_shape) return;
    auto owned = std::make_unique<Shape>();
    Shape* s = owned.get();
    s->collider = &collider;
    s->transform = &collider.GetTransform();
    collider.m_shape = s;
    // Zero marks a collider that has no number yet. The number stays on the component, so a
    // collider that is removed and added again keeps its place in the contact order.
    if (collider.m_contactOrder == 0) collider.m_contactOrder = m_state->nextContactOrder++;
    s->order = collider.m_contactOrder;
    s->index = m_state->shapes.size();
    m_state->shapes.push_back(std::move(owned));
    MarkDirty(*s);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    Shape* s = collider.m_shape;
    if (!s) return;
    if (Body* b = s->body) {
        // The body's shape may be this collider's own or a compound that points at it, so the
        // whole body is taken apart before the record goes, then built again from the members that
        // are left.
        TearDown(*b);
        std::erase(b->members, s);
        MarkDirty(*b);
    } else {
        RemoveObject(*s);
    }
    // Flush would otherwise follow a pointer to the freed record. The flag saves searching the
    // list when the shape is not on it.
    if (s->dirty) std::erase(m_state->dirtyShapes, s);
    // Back in the world later, it starts its contacts afresh.
    uint64_t order = collider.m_contactOrder;
    std::erase_if(m_state->touching,
                  [order](const PhysicsPairKey& k) { return k.a == order || k.b == order; });
    collider.m_shape = nullptr;
    // A gap instead of an erase: a level's teardown removes every collider, one by one.
    auto& shapes = m_state->shapes;
    shapes[s->index].reset();
    // Compacts once more than half the slots are empty: with 10 slots the fifth gap does nothing
    // and the sixth leaves 4. Removal thus stays cheap on average, and the order of the survivors
    // is kept.
    if (++m_state->shapeGaps * 2 > shapes.size()) {
        std::erase(shapes, nullptr);
        // index is how RemoveCollider finds a slot without searching, so it must be renewed
        // whenever records shift.
        for (size_t i = 0; i < shapes.size(); ++i)
            shapes[i]->index = i;
        m_state->shapeGaps = 0;
    }
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    Shape* s = collider.m_shape;
    if (!s) return;
    if (s->body) {
        TearDown(*s->body);
        MarkDirty(*s->body);
    } else {
        // Marking alone would not be enough, because Flush builds a static only when it has no
        // object.
        RemoveObject(*s);
        MarkDirty(*s);
    }
}

Rigidbody* PhysicsWorld::AttachedRigidbody(const Collider& collider) {
    // Ownership is settled in Flush, so a collider or rigidbody added just before would otherwise
    // give a stale answer.
    Flush();
    return collider.m_shape && collider.m_shape->body ? collider.m_shape->body->rigidbody : nullptr;
}

void PhysicsWorld::MarkDirty(Shape& shape) {
    // The flag keeps a record on the list once at most, however many changes arrive before the
    // next Flush.
    if (shape.dirty) return;
    shape.dirty = true;
    m_state->dirtyShapes.push_back(&shape);
}

void PhysicsWorld::MarkDirty(Body& body) {
    if (body.dirty) return;
    body.dirty = true;
    m_state->dirtyBodies.push_back(&body);
}

PhysicsWorld::Body* PhysicsWorld::FindOwner(const Collider& collider) const {
    // The collider's own object is asked first, then its parents, so the nearest rigidbody wins.
    // One that is not registered with this world is passed over and the search goes on upwards.
    for (const SceneObject* o = &collider.GetSceneObject(); o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            auto* rb = dynamic_cast<Rigidbody*>(c.get());
            if (rb && rb->m_body && rb->m_world == this) return rb->m_body;
        }
    }
    return nullptr;
}

void PhysicsWorld::Flush() {
    State& st = *m_state;
    if (st.dirtyShapes.empty() && st.dirtyBodies.empty()) return;
    std::vector<Shape*> shapes;
    // Shapes go before bodies because settling an owner marks bodies dirty. Swapping the list out
    // leaves the member list empty and able to take new marks while this one is walked.
    shapes.swap(st.dirtyShapes);
    for (Shape* s : shapes) {
        s->dirty = false;
        Body* owner = FindOwner(*s->collider);
        if (owner != s->body) {
            // Both the old and the new owner are torn down, as gaining or losing a member can
            // change a body's shape, mass spread and centre. Each is built once below, even when
            // many of its colliders move.
            if (Body* old = s->body) {
                TearDown(*old);
                std::erase(old->members, s);
                MarkDirty(*old);
            } else {
                RemoveObject(*s);
            }
            s->body = owner;
            if (owner) {
                TearDown(*owner);
                owner->members.push_back(s);
                MarkDirty(*owner);
            }
        }
        // A collider with an owner is built by BuildBody along with it. A static that still has
        // its object is left as it is.
        if (!owner && !s->object) BuildStatic(*s);
    }
    std::vector<Body*> bodies;
    bodies.swap(st.dirtyBodies);
    for (Body* b : bodies) {
        b->dirty = false;
        BuildBody(*b);
    }
}

void PhysicsWorld::RemoveObject(Shape& shape) {
    if (shape.object) {
        // The object leaves the world before it is freed, and its shape is freed after it, since
        // each is still pointed at by the one before.
        m_state->world.removeCollisionObject(shape.object.get());
        // ObjectsOnLayers caches plain pointers to these objects; a new version number is what
        // makes it drop them.
        ++m_state->objectsVersion;
        shape.object.reset();
    }
    shape.shape.reset();
    shape.childIndex = -1;
}

void PhysicsWorld::BuildStatic(Shape& s) {
    RemoveObject(s);
    Collider& c = *s.collider;
    Transform& t = c.GetTransform();
    // Recorded even when the build is refused below, so that SyncFromTransforms tries again only
    // after the transform has really moved.
    s.seenWorld = t.LocalToWorld();
    s.seenMoves = t.MoveStamp();
    s.builtScale = Abs(t.LossyScale());
    s.trigger = c.IsTrigger();
    btTransform pose;
    if (!ColliderPose(c, pose)) {
        // Logged on the first refusal only; the flag is cleared as soon as a pose can be used.
        if (!s.refusedPose) {
            Log::Write(c.Describe() + ": " + PoseFault(c) + "; left out of the world until it is");
        }
        s.refusedPose = true;
        return;
    }
    s.refusedPose = false;
    // The last usable pose, to which SyncFromTransforms returns the object if its pose later stops
    // being finite.
    s.goodPosition = t.Position();
    s.goodRotation = t.Rotation();
    ColliderGeometry g;
    std::string why;
    if (!c.Geometry(s.builtScale, g, why)) {
        Log::Write(c.Describe() + ": " + why + "; left out of the world");
        return;
    }
    s.shape = MakeShape(g);
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(s.shape.get());
    object->setWorldTransform(pose);
    object->setInterpolationWorldTransform(pose);
    // CF_NO_CONTACT_RESPONSE still lets Bullet report overlaps but keeps the solver from pushing
    // anything away.
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    object->setUserPointer(&s);
    object->setUserIndex(kTagShape);
    // Bullet skips a pair when both sides are inactive, so a sleeping body resting on scenery
    // costs nothing, while an awake one still meets it.
    object->setActivationState(ISLAND_SLEEPING);
    m_state->world.addCollisionObject(object.get(), s.trigger ? kStaticTrigger : kStaticSolid,
                                      s.trigger ? kStaticTriggerMask : kStaticSolidMask);
    ++m_state->objectsVersion;
    s.object = std::move(object);
}

// Takes a body out of Bullet but keeps its record and member list for a rebuild. Calling it twice
// is harmless: without a Bullet body the stored velocities are not touched again. Users go before
// what they use: trigger objects and body first, then the compound, then the members' shapes.
void PhysicsWorld::TearDown(Body& b) {
    btDiscreteDynamicsWorld& world = m_state->world;
    for (Shape* s : b.members) {
        if (s->object) {
            world.removeCollisionObject(s->object.get());
            ++m_state->objectsVersion;
            s->object.reset();
        }
    }
    if (b.body) {
        // Kept on the component, so that a rebuilt body goes on at the same speed.
        b.rigidbody->m_velocity = FromBullet(b.body->getLinearVelocity());
        b.rigidbody->m_angularVelocity = FromBullet(b.body->getAngularVelocity());
        world.removeRigidBody(b.body.get());
        ++m_state->objectsVersion;
        b.body.reset();
    }
    b.compound.reset();
    b.empty.reset();
    b.solids.clear();
    for (Shape* s : b.members) {
        s->shape.reset();
        s->childIndex = -1;
    }
}

void PhysicsWorld::BuildBody(Body& b) {
    TearDown(b);
    Rigidbody& rb = *b.rigidbody;
    Transform& t = rb.GetTransform();
    Vec3 position = t.Position();
    Quat rotation = t.Rotation();
    b.seenWorld = t.LocalToWorld();
    b.seenMoves = t.MoveStamp();
    b.builtScale = Abs(t.LossyScale());
    b.hasTriggers = false;
    b.triggersPlaced = false;
    // A refused body has no Bullet body at all. SyncFromTransforms marks it dirty again once its
    // transform changes.
    if (!Math::IsFinite(position) || !Finite(rotation)) {
        if (!b.refusedPose) {
            Log::Write(Named(rb, "Rigidbody") + ": position " + PhysicsText::Format(position) +
                       " is not a number; left out of the world until it is");
        }
        b.refusedPose = true;
        return;
    }
    b.refusedPose = false;
    const btTransform objectPose = Pose(position, rotation);
    // Brings world poses into the object's own frame, leaving scale out: an object at x = 10 with
    // a collider at x = 12 and no turn gives a local x of 2.
    const btTransform toObject = objectPose.inverse();

    float volume = 0;
    btVector3 weighted(0, 0, 0);
    for (Shape* s : b.members) {
        Collider& c = *s->collider;
        Transform& ct = c.GetTransform();
        s->seenWorld = ct.LocalToWorld();
        s->seenMoves = ct.MoveStamp();
        s->builtScale = Abs(ct.LossyScale());
        s->trigger = c.IsTrigger();
        btTransform pose;
        if (!ColliderPose(c, pose)) {
            Log::Write(c.Describe() + ": " + PoseFault(c) + "; left out of the world");
            // Skipping leaves s->shape null, which also keeps a refused trigger out of the loop at
            // the end.
            continue;
        }
        ColliderGeometry g;
        std::string why;
        if (!c.Geometry(s->builtScale, g, why)) {
            Log::Write(c.Describe() + ": " + why + "; left out of the world");
            continue;
        }
        s->local = toObject * pose;
        s->shape = MakeShape(g);
        // A trigger gets a shape but stays out of the solids, so it adds neither mass nor contact
        // response to the body.
        if (s->trigger) continue;
        b.solids.push_back(s);
        float v = g.Volume();
        // Solids are weighted by volume, as if all had the same density. A volume of 1 at x = 0
        // and one of 3 at x = 4 put the centre at 12 / 4 = 3.
        weighted += s->local.getOrigin() * v;
        volume += v;
    }

    btCollisionShape* shape = nullptr;
    if (b.solids.empty()) {
        // Bullet needs a shape even for a body without solids; this one lets it move and carry its
        // triggers without touching anything.
        b.empty = std::make_unique<btEmptyShape>();
        shape = b.empty.get();
        b.offset.setIdentity();
    } else if (b.solids.size() == 1 && rb.m_automaticCenterOfMass) {
        shape = b.solids.front()->shape.get();
        b.offset = b.solids.front()->local;
    } else {
        // A centre set by hand is in the object's unscaled units: (0, -0.5, 0) at scale 2 becomes
        // (0, -1, 0). The zero case guards the division when the solids have no volume.
        const btVector3 centre = !rb.m_automaticCenterOfMass ? ToBullet(rb.m_centerOfMass * b.builtScale)
                                 : volume > 0                ? weighted / volume
                                                             : btVector3(0, 0, 0);
        b.offset = btTransform(btQuaternion::getIdentity(), centre);
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        const btTransform fromOffset = b.offset.inverse();
        for (size_t i = 0; i < b.solids.size(); ++i) {
            // Children are placed relative to the centre of mass: with the centre at x = 3, a
            // collider at x = 4 sits at 1.
            b.compound->addChildShape(fromOffset * b.solids[i]->local, b.solids[i]->shape.get());
            // Must match the order of addChildShape, since Bullet names a child by its position in
            // the compound when it reports hits and contacts.
            b.solids[i]->childIndex = static_cast<int>(i);
        }
        shape = b.compound.get();
    }
    // A lone collider centred on its object computes to the identity give or take rounding.
    b.hasOffset = !Near(b.offset, btTransform::getIdentity());
    if (!b.hasOffset) b.offset.setIdentity();
    b.inverseOffset = b.offset.inverse();

    const bool kinematic = rb.m_isKinematic;
    // Written as a negated test so that NaN is refused along with zero, negative and infinite
    // masses.
    if (!(std::isfinite(rb.m_mass) && rb.m_mass > 0)) {
        Log::Write(Named(rb, "Rigidbody") + ": mass " + PhysicsText::Format(rb.m_mass) +
                   " must be above zero; refused, 1 is used");
        rb.m_mass = 1;
    }
    // Surface values from content are checked here, as the mass is: a bad one falls back to the default.
    auto surface = [&](float& value, const char* what, float fallback, float top) {
        if (std::isfinite(value) && value >= 0 && value <= top) return;
        Log::Write(Named(rb, "Rigidbody") + ": " + what + " " + PhysicsText::Format(value) +
                   " is out of range; refused, " + PhysicsText::Format(fallback) + " is used");
        // value is a reference to the component's field, so the default stays there and the next
        // rebuild does not report it again.
        value = fallback;
    };
    surface(rb.m_friction, "friction", 0.5f, std::numeric_limits<float>::max());
    surface(rb.m_rollingFriction, "rolling friction", 0.0f, std::numeric_limits<float>::max());
    surface(rb.m_restitution, "restitution", 0.0f, 1.0f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        // An empty shape has no inertia to compute, and zero inertia would stop the body from
        // turning. A solid ball's 2/5 m r² with r = 0.5 is 0.1 m, so a mass of 20 gives 2 on each
        // axis.
        if (b.solids.empty()) {
            inertia = btVector3(1, 1, 1) * (0.1f * rb.m_mass); // a ball of radius 0.5
        } else {
            shape->calculateLocalInertia(rb.m_mass, inertia);
        }
    }
    // Zero mass means immovable to Bullet, which is what lets a kinematic body push others without
    // being pushed back.
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : rb.m_mass, nullptr, shape, inertia);
    info.m_startWorldTransform = b.Frame(objectPose);
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    body.setUserPointer(&b);
    body.setUserIndex(kTagBody);
    // The spin a body is given stays as given (no gyroscopic drift), as the crash spin expects.
    int flags = body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    // The flag has to be set before the body is added, because Bullet gives a body the world's
    // gravity at that moment unless this flag is there.
    if (!rb.m_useGravity) flags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(flags);
    if (kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping kinematic body would miss sleeping and static triggers.
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    body.setLinearFactor(LinearFactor(rb.m_constraints));
    body.setAngularFactor(AngularFactor(rb.m_constraints));
    body.setFriction(rb.m_friction);
    body.setRollingFriction(rb.m_rollingFriction);
    body.setRestitution(rb.m_restitution);
    int group = kinematic ? kKinematic : kDynamic;
    // Without solids the mask is empty, so the body itself meets nothing; its triggers are
    // separate objects and still do.
    int mask = b.solids.empty()           ? 0
               : !kinematic               ? kAllGroups
               : rb.m_contactsWithStatics ? kKinematicContactsMask
                                          : kKinematicMask;
    m_state->world.addRigidBody(&body, group, mask);
    ++m_state->objectsVersion;
    if (!kinematic) {
        body.setGravity(rb.m_useGravity ? ToBullet(m_gravity) : btVector3(0, 0, 0));
        // Bullet's factors scale forces and impulses but not a velocity that is set directly, so a
        // locked axis is removed here: (3, 2, 0) with factor (1, 0, 1) starts as (3, 0, 0).
        body.setLinearVelocity(ToBullet(rb.m_velocity) * body.getLinearFactor());
        float cap = AngularSpeedLimit(rb.m_maxAngularVelocity, Time::FixedDeltaTime());
        body.setAngularVelocity(CapLength(ToBullet(rb.m_angularVelocity), cap) * body.getAngularFactor());
        // Force left on the component while there was no Bullet body is handed over once. It is
        // cleared below for kinematic bodies too, so it cannot turn up after a later rebuild.
        if (rb.m_pendingForce != Vec3(0)) body.applyCentralForce(ToBullet(rb.m_pendingForce));
    }
    rb.m_pendingForce = Vec3(0);
    b.kinematic = kinematic;

    std::vector<btCollisionObject*> triggers;
    for (Shape* s : b.members) {
        if (!s->trigger || !s->shape) continue;
        // Each trigger is an object of its own, because the no-response flag applies to a whole
        // object and would also switch off the body's solids.
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(s->shape.get());
        object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Kept awake so that its overlaps are still tested when the body and whatever touches it
        // are both asleep.
        object->setActivationState(DISABLE_DEACTIVATION);
        object->setWorldTransform(objectPose * s->local);
        object->setUserPointer(s);
        object->setUserIndex(kTagShape);
        // A body's own colliders never meet each other.
        object->setIgnoreCollisionCheck(&body, true);
        // Noting a pair on the later object is enough, as Bullet asks both sides: the second
        // trigger ignores the first, the third ignores the first and second.
        for (btCollisionObject* other : triggers)
            object->setIgnoreCollisionCheck(other, true);
        m_state->world.addCollisionObject(object.get(), kBodyTrigger, kAllGroups);
        ++m_state->objectsVersion;
        triggers.push_back(object.get());
        s->object = std::move(object);
        b.hasTriggers = true;
    }
}

// Bullet moves the body but not its trigger objects, so whoever changes the body's pose must call
// this afterwards.
void PhysicsWorld::PlaceTriggers(Body& b) {
    if (!b.body || !b.hasTriggers) return;
    const btTransform objectPose = b.ObjectPose();
    // Placed there already: the same pose again would change nothing.
    if (b.triggersPlaced && SamePose(objectPose, b.triggersAt)) return;
    b.triggersAt = objectPose;
    b.triggersPlaced = true;
    for (Shape* s : b.members) {
        if (!s->object) continue;
        s->object->setWorldTransform(objectPose * s->local);
        // Renews the box at once, so a ray cast before the next step finds the trigger in its new
        // place.
        m_state->world.updateSingleAabb(s->object.get());
    }
}

// The step.

void PhysicsWorld::AfterFixedTick() {
    float step = Time::FixedDeltaTime();
    // The negated test also turns away NaN, so a paused or broken clock leaves the world
    // untouched.
    if (!(step > 0)) return;
    Flush();
    SyncFromTransforms();
    // After the sync, which may have built new bodies that need their drag and spin limit in this
    // step as well.
    PrepareBodies(step);
    // With 0 substeps Bullet takes the given time whole instead of saving up remainders, so each
    // tick callback runs once per call.
    m_state->world.stepSimulation(step, 0, step); // exactly one internal step
    FinishBodies();
    // Handlers run outside Bullet's step because they may add, remove or move bodies, and after
    // FinishBodies so that they see the transforms of the finished step.
    DispatchContacts();
    RecordDrawPoses();
}

// Drawing between steps.

void PhysicsWorld::RecordDrawPoses() {
    // Headless nothing is drawn: the poses are kept from the first drawn frame on.
    if (!m_state->drawing) return;
    for (auto& owned : m_state->bodies) {
        Body& b = *owned;
        const Transform& t = *b.transform;
        const Vec3 position = t.Position();
        const Quat rotation = t.Rotation();
        // Makes both ends of the blend the same pose, so a teleported body appears at its new
        // place instead of sliding there.
        if (b.drawRestart) {
            b.drawToPosition = position;
            b.drawToRotation = rotation;
            b.drawRestart = false;
        }
        b.drawFromPosition = b.drawToPosition;
        b.drawFromRotation = b.drawToRotation;
        b.drawToPosition = position;
        b.drawToRotation = rotation;
    }
}

void PhysicsWorld::BeginDraw() {
    State& st = *m_state;
    st.drawing = true;
    st.drawn.clear();
    // 0 shows the previous step's pose and 1 the latest. From x = 2 to x = 4 a fraction of 0.25
    // draws at 2.5, so drawing runs up to one step behind the simulation.
    const float f = Time::FixedStepFraction();
    uint32_t order = 0;
    // Every pose is read before any is changed: a child body is compared with its own record,
    // not with where its blended parent puts it.
    for (auto& owned : st.bodies) {
        Body& b = *owned;
        Transform& t = *b.transform;
        const Vec3 position = t.Position();
        const Quat rotation = t.Rotation();
        ++order;
        if (position != b.drawToPosition || rotation != b.drawToRotation) {
            // Moved by a frame tick, an effect or a teleport: shown there, and the next step
            // blends on from there.
            b.drawFromPosition = b.drawToPosition = position;
            b.drawFromRotation = b.drawToRotation = rotation;
            b.drawRestart = false;
            continue;
        }
        // A body that stood still is already where it should be drawn and needs no restoring
        // either.
        if (b.drawFromPosition == b.drawToPosition && b.drawFromRotation == b.drawToRotation) continue;
        // Depth in the hierarchy decides the order of writing: a parent moved after its child
        // would carry the child off the world pose just set.
        int depth = 0;
        for (const Transform* p = t.Parent(); p; p = p->Parent())
            ++depth;
        // The local pose is saved rather than the world pose, so EndDraw can put back the exact
        // numbers without rounding through the parents.
        st.drawn.push_back({&t, depth, order, t.LocalPosition(), t.LocalRotation(),
                            glm::mix(b.drawFromPosition, b.drawToPosition, f),
                            glm::slerp(b.drawFromRotation, b.drawToRotation, f)});
    }
    std::sort(st.drawn.begin(), st.drawn.end(), [](const State::Drawn& a, const State::Drawn& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    for (const State::Drawn& d : st.drawn)
        d.transform->SetPositionAndRotation(d.position, d.rotation);
}

// Has to run before the next fixed tick, or SyncFromTransforms would take the blended poses for
// real moves. The order of restoring does not matter, because a local pose does not depend on the
// parent.
void PhysicsWorld::EndDraw() {
    State& st = *m_state;
    for (const State::Drawn& d : st.drawn)
        d.transform->RestoreLocalPose(d.localPosition, d.localRotation);
    st.drawn.clear();
}

void PhysicsWorld::SyncFromTransforms() {
    State& st = *m_state;
    for (auto& owned : st.bodies) {
        Body& b = *owned;
        Rigidbody& rb = *b.rigidbody;
        Transform& t = *b.transform;
        // Most bodies are not moved between steps: their stamp alone tells.
        bool changed = false;
        // The stamp is the cheap test. It may also change when a pose was set and put back, so the
        // matrix then decides whether anything really moved.
        if (t.MoveStamp() != b.seenMoves) {
            const Mat4& m = t.LocalToWorld();
            b.seenMoves = t.MoveStamp();
            changed = !SameMatrix(m, b.seenWorld);
        }
        if (!b.body) {
            // A body that is missing for another reason is already on the dirty list; a refused
            // one is worth another try only after it moved.
            if (changed && b.refusedPose) MarkDirty(b);
            continue;
        }
        if (changed) {
            b.seenWorld = t.LocalToWorld();
            Vec3 position = t.Position();
            Quat rotation = t.Rotation();
            if (!Math::IsFinite(position) || !Finite(rotation)) {
                Log::Write(Named(rb, "Rigidbody") + ": position " + PhysicsText::Format(position) +
                           " is not a number; refused, the body stays where it was");
                // Bullet still holds the last good pose, so the transform is reset from it. The
                // two lines after that record this write, which would otherwise look like a new
                // move on the next tick.
                btTransform objectPose = b.ObjectPose();
                t.SetPositionAndRotation(FromBullet(objectPose.getOrigin()),
                                         FromBullet(objectPose.getRotation()));
                b.seenWorld = t.LocalToWorld();
                b.seenMoves = t.MoveStamp();
            } else {
                // Scale is built into the shapes and the centre of mass, so a resized body is
                // taken apart here and built by the Flush at the end.
                if (ScaleChanged(Abs(t.LossyScale()), b.builtScale)) {
                    TearDown(b);
                    MarkDirty(b);
                    continue;
                }
                btTransform frame = b.Frame(Pose(position, rotation));
                b.body->setWorldTransform(frame);
                // For a kinematic body the interpolation pose stays behind, and Bullet divides the
                // gap by the step: 0.1 units in 0.02 s is a speed of 5, which is what pushes the
                // bodies it hits.
                if (!b.kinematic) {
                    // A dynamic body is teleported; a kinematic one sweeps from its last pose.
                    b.body->setInterpolationWorldTransform(frame);
                    b.body->activate(true);
                }
            }
        }
        if (b.hasMovePosition || b.hasMoveRotation) {
            // Starting from the current pose lets a request for position alone keep the rotation,
            // and the other way round.
            btTransform objectPose = b.ObjectPose();
            if (b.hasMovePosition) objectPose.setOrigin(ToBullet(b.movePosition));
            if (b.hasMoveRotation) objectPose.setRotation(ToBullet(b.moveRotation));
            btTransform frame = b.Frame(objectPose);
            b.body->setWorldTransform(frame);
            if (!b.kinematic) {
                b.body->setInterpolationWorldTransform(frame);
                b.body->activate(true);
            }
            b.hasMovePosition = b.hasMoveRotation = false;
            // Tells FinishBodies to write the pose back. For a kinematic body moved through its
            // transform that is not needed, as the transform already has it.
            b.moved = true;
        }
        // Colliders on child objects that moved against the body.
        bool rebuilt = false;
        for (Shape* s : b.members) {
            if (s->transform == b.transform) continue; // on the body's own object
            Collider& c = *s->collider;
            Transform& ct = *s->transform;
            if (ct.MoveStamp() == s->seenMoves) continue;
            const Mat4& cm = ct.LocalToWorld();
            s->seenMoves = ct.MoveStamp();
            if (SameMatrix(cm, s->seenWorld)) continue;
            s->seenWorld = cm;
            btTransform pose;
            // A pose that is not finite is passed over, and the collider keeps its last place on
            // the body.
            if (!ColliderPose(c, pose) || !Math::IsFinite(t.Position())) continue;
            // Both poses are read from the scene, so what the body and its child did together
            // cancels out and the child's own move remains.
            btTransform local = Pose(t.Position(), t.Rotation()).inverse() * pose;
            // A solid's place is part of the body's shape and mass, so it cannot be shifted alone.
            // A trigger has its own object and just takes the new local pose, unless its size
            // changed.
            if (ScaleChanged(Abs(ct.LossyScale()), s->builtScale) ||
                (!s->trigger && !Near(local, s->local))) {
                rebuilt = true;
                break;
            }
            s->local = local;
            if (s->trigger) b.triggersPlaced = false; // moved against the body
        }
        if (rebuilt) {
            TearDown(b);
            MarkDirty(b);
            continue;
        }
        PlaceTriggers(b);
    }
    for (auto& owned : st.shapes) {
        if (!owned) continue;
        Shape& s = *owned;
        // Colliders that belong to a body were dealt with in the loop above.
        if (s.body) continue;
        // Scenery stands still: most static colliders are passed over on their stamp alone.
        Transform& t = *s.transform;
        if (t.MoveStamp() == s.seenMoves) continue;
        const Mat4& m = t.LocalToWorld();
        s.seenMoves = t.MoveStamp();
        if (SameMatrix(m, s.seenWorld)) continue;
        s.seenWorld = m;
        if (!s.object || ScaleChanged(Abs(t.LossyScale()), s.builtScale)) {
            // Unbuilt (refused) or resized: try again.
            RemoveObject(s);
            MarkDirty(s);
            continue;
        }
        btTransform pose;
        if (!ColliderPose(*s.collider, pose)) {
            Log::Write(s.collider->Describe() + ": " + PoseFault(*s.collider) +
                       "; refused, the collider stays where it was");
            t.SetPositionAndRotation(s.goodPosition, s.goodRotation);
            // The reset pose becomes the known one, so the next tick finds an equal matrix and
            // does nothing.
            s.seenWorld = t.LocalToWorld();
            continue;
        }
        s.goodPosition = t.Position();
        s.goodRotation = t.Rotation();
        s.object->setWorldTransform(pose);
        s.object->setInterpolationWorldTransform(pose);
        // Bullet does not renew the boxes of sleeping objects during a step, so a moved static
        // would otherwise still be found at its old place.
        st.world.updateSingleAabb(s.object.get());
    }
    // Builds what was torn down or marked during the walk, so that the step runs with a complete
    // world.
    Flush();
}

void PhysicsWorld::PrepareBodies(float step) {
    for (auto& owned : m_state->bodies) {
        Body& b = *owned;
        if (!b.body || b.kinematic || !b.body->isActive()) continue;
        const Rigidbody& rb = *b.rigidbody;
        btVector3 v = b.body->getLinearVelocity();
        btVector3 w = b.body->getAngularVelocity();
        // Drag takes a share of the speed per step: 2 at a step of 0.02 leaves 0.96 of it. A drag
        // of 100 would give a factor of -1 and send the body backwards, so the factor stops at 0.
        if (rb.m_drag > 0) v *= std::max(0.0f, 1 - rb.m_drag * step);
        if (rb.m_angularDrag > 0) w *= std::max(0.0f, 1 - rb.m_angularDrag * step);
        b.body->setLinearVelocity(v);
        // Limited before the step so that Bullet turns the body by no more than that; FinishBodies
        // limits it again because contacts can add spin.
        b.body->setAngularVelocity(CapLength(w, AngularSpeedLimit(rb.m_maxAngularVelocity, step)));
    }
}

// Contact events report speeds from before the impact, which the solver overwrites. Kinematic
// bodies already have the velocity Bullet derived from their move when this runs.
void PhysicsWorld::RecordVelocities() {
    for (auto& owned : m_state->bodies) {
        Body& b = *owned;
        if (!b.body) continue;
        b.preVelocity = b.body->getLinearVelocity();
        b.preAngularVelocity = b.body->getAngularVelocity();
    }
}

void PhysicsWorld::FinishBodies() {
    for (auto& owned : m_state->bodies) {
        Body& b = *owned;
        if (!b.body) continue;
        btRigidBody& body = *b.body;
        Rigidbody& rb = *b.rigidbody;
        Transform& t = *b.transform;
        if (b.kinematic) {
            // Without a move request the transform leads and Bullet follows, so there is nothing
            // to write back.
            if (!b.moved) continue;
            b.moved = false;
        } else {
            if (!body.isActive()) continue;
            // Checked before the transform is written: it still holds the pose from before the
            // step, and that is what the body returns to.
            if (!Finite(body.getWorldTransform()) || !Finite(body.getLinearVelocity()) ||
                !Finite(body.getAngularVelocity())) {
                Log::Write(Named(rb, "Rigidbody") + ": the step gave a pose or velocity that is not a "
                                                    "number; put back where it was, at rest");
                btTransform frame = b.Frame(Pose(t.Position(), t.Rotation()));
                body.setWorldTransform(frame);
                body.setInterpolationWorldTransform(frame);
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
                body.clearForces();
                continue;
            }
            body.setAngularVelocity(
                CapLength(body.getAngularVelocity(),
                          AngularSpeedLimit(rb.m_maxAngularVelocity, Time::FixedDeltaTime())));
        }
        btTransform objectPose = b.ObjectPose();
        t.SetPositionAndRotation(FromBullet(objectPose.getOrigin()), FromBullet(objectPose.getRotation()));
        // The write above changes the stamp and matrix; recording them keeps the next sync from
        // reading the simulation's own result as a move made by the scene.
        b.seenWorld = t.LocalToWorld();
        b.seenMoves = t.MoveStamp();
        for (Shape* s : b.members) {
            // Children were carried along by the write to the body's transform, so their stamps
            // are renewed for the same reason.
            if (s->transform != b.transform) {
                Transform& ct = *s->transform;
                s->seenWorld = ct.LocalToWorld();
                s->seenMoves = ct.MoveStamp();
            }
        }
        PlaceTriggers(b);
    }
}

// Contacts.

void PhysicsWorld::CollectContacts() {
    // Runs inside Bullet's step, so events are only queued here and handlers are called later by
    // DispatchContacts.
    State& st = *m_state;
    st.contacts.clear();
    int manifolds = st.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = st.dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        // Bullet also keeps manifolds for pairs whose boxes overlap but which have no contact
        // point.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Without a compound shape on either side a manifold is one pair of colliders: its
        // deepest point stands for it. Otherwise each point names its pair of children.
        bool onePair = !IsCompound(o0) && !IsCompound(o1);
        int first = 0;
        if (onePair) {
            for (int p = 1; p < points; ++p) {
                if (m->getContactPoint(p).getDistance() < m->getContactPoint(first).getDistance()) first = p;
            }
        }
        for (int p = first; p < (onePair ? first + 1 : points); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            Shape* s0 = ShapeOf(o0, pt.m_index0);
            Shape* s1 = ShapeOf(o1, pt.m_index1);
            if (!s0 || !s1 || s0 == s1) continue;
            // Bullet may list either collider first. Putting the lower order first gives a pair
            // the same key on every step, whichever way round it arrives.
            bool swap = s0->order > s1->order;
            PhysicsContact c;
            c.a = swap ? s1 : s0;
            c.b = swap ? s0 : s1;
            c.key = {c.a->order, c.b->order};
            c.distance = pt.getDistance();
            c.swapped = swap;
            // Points into Bullet's manifold, which holds just long enough: it is read further down
            // in this same call.
            c.point = &pt;
            st.contacts.push_back(c);
        }
    }
    // Deepest point first within a pair; pairs in collider order, so the run is repeatable.
    std::sort(st.contacts.begin(), st.contacts.end(), [](const PhysicsContact& x, const PhysicsContact& y) {
        return x.key != y.key ? x.key < y.key : x.distance < y.distance;
    });
    st.nextTouching.clear();
    size_t before = 0; // both lists are in key order: one walk along the pairs touching before
    for (size_t i = 0; i < st.contacts.size(); ++i) {
        const PhysicsContact& c = st.contacts[i];
        // After the sort the first entry of a key is its deepest point, and the rest of that pair
        // is passed over.
        if (i > 0 && st.contacts[i - 1].key == c.key) continue;
        // A pair at 0.01 has not begun, at -0.002 it begins and sends its event, and back at 0.005
        // it stays listed without a new one. It can begin again only after a step without any
        // point for it.
        bool touching = c.distance < 0;
        while (before < st.touching.size() && st.touching[before] < c.key)
            ++before;
        bool was = before < st.touching.size() && st.touching[before] == c.key;
        // A pair begins when it overlaps and lasts while Bullet keeps any point for it, so a
        // resting contact that hovers around zero does not begin again and again.
        if (touching || was) st.nextTouching.push_back(c.key);
        // The pair is already noted as touching, so one filtered out below is not looked at again
        // while it lasts.
        if (!touching || was) continue;
        Shape& a = *c.a;
        Shape& b = *c.b;
        if (!a.body && !b.body) continue;
        bool trigger = a.trigger || b.trigger;
        bool dynamic = (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
        bool reported = (a.body && a.body->rigidbody->m_contactsWithStatics) ||
                        (b.body && b.body->rigidbody->m_contactsWithStatics);
        // Solid pairs without a dynamic body are reported only if one side asked for contacts with
        // statics; trigger pairs always pass.
        if (!trigger && !dynamic && !reported) continue;
        PhysicsEnter e;
        e.a = a.collider;
        e.b = b.collider;
        e.bodyA = a.body ? a.body->rigidbody : nullptr;
        e.bodyB = b.body ? b.body->rigidbody : nullptr;
        e.trigger = trigger;
        const btManifoldPoint& pt = *c.point;
        const btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
        // Bullet's normal points from body 1 towards body 0.
        e.point = FromBullet(point);
        // The stored normal points from b towards a. Exchanging the colliders above reverses that
        // direction, hence the sign.
        e.normalOnB = FromBullet(c.swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
        e.velocityA = VelocityAt(a.body, point);
        e.velocityB = VelocityAt(b.body, point);
        e.distance = c.distance;
        st.enters.push_back(e);
    }
    // This step's pairs become the old ones for the next, and both buffers keep their capacity.
    st.touching.swap(st.nextTouching);
}

void PhysicsWorld::DispatchContacts() {
    State& st = *m_state;
    if (st.enters.empty()) return;
    // Taken out of the member first, so that events queued while handlers run do not change the
    // list being walked.
    std::vector<PhysicsEnter> enters;
    enters.swap(st.enters);
    // An earlier handler may have destroyed, disabled or removed a collider since the event was
    // recorded, so this is asked again before each call.
    auto live = [](const Ref<Collider>& ref) {
        const Collider* c = ref.Get();
        return c && c->m_shape && c->IsActiveAndEnabled();
    };
    // Every component on the collider's object, and on its body's object when that is another.
    auto send = [&st, &live](const Ref<Collider>& self, const Ref<Rigidbody>& body,
                             const Ref<Collider>& other, auto&& call) {
        if (!live(self) || !live(other)) return;
        // Receivers are copied as references before the first call, because a handler may add or
        // remove components on the very object being walked.
        std::vector<Ref<Component>>& receivers = st.receivers;
        receivers.clear();
        SceneObject& object = self->GetSceneObject();
        for (const auto& c : object.Components())
            receivers.emplace_back(c.get());
        if (Rigidbody* rb = body.Get(); rb && &rb->GetSceneObject() != &object) {
            for (const auto& c : rb->GetSceneObject().Components())
                receivers.emplace_back(c.get());
        }
        for (size_t i = 0; i < receivers.size(); ++i) {
            Component* c = receivers[i].Get();
            // Testing the other collider here is also what lets the calls below use its pointer
            // without a check of their own.
            if (!c || !c->IsActiveAndEnabled() || !live(other)) continue;
            call(*c);
        }
    };
    for (const PhysicsEnter& e : enters) {
        if (e.trigger) {
            send(e.a, e.bodyA, e.b, [&e](Component& c) { c.OnTriggerEnter(*e.b.Get()); });
            send(e.b, e.bodyB, e.a, [&e](Component& c) { c.OnTriggerEnter(*e.a.Get()); });
            continue;
        }
        auto collision = [&e](bool sideA) {
            Collision col;
            const Ref<Collider>& other = sideA ? e.b : e.a;
            col.collider = other.Get();
            col.object = &col.collider->GetSceneObject();
            col.rigidbody = (sideA ? e.bodyB : e.bodyA).Get();
            col.thisCollider = (sideA ? e.a : e.b).Get();
            col.point = e.point;
            // Both sides get a normal that points from the other collider towards themselves.
            col.normal = sideA ? e.normalOnB : -e.normalOnB;
            // The other side's velocity as seen from this one: with A moving at (10, 0, 0) into a
            // resting B, A is told (-10, 0, 0) and B (10, 0, 0).
            col.relativeVelocity = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            col.separation = e.distance;
            return col;
        };
        send(e.a, e.bodyA, e.b, [&](Component& c) { c.OnCollisionEnter(collision(true)); });
        send(e.b, e.bodyB, e.a, [&](Component& c) { c.OnCollisionEnter(collision(false)); });
    }
    // Keep the buffer's capacity for the next step unless a handler queued more meanwhile.
    if (st.enters.empty()) {
        enters.clear();
        st.enters.swap(enters);
    }
}

// Queries.

const std::vector<btCollisionObject*>* PhysicsWorld::ObjectsOnLayers(uint32_t layerMask) {
    constexpr size_t kFew = 32; ///< above this the broadphase walk is as cheap
    State& st = *m_state;
    // Null tells Raycast to walk the broadphase. These two wide masks go there directly, without a
    // list being built for them.
    if (layerMask == ~0u || layerMask == kDefaultRaycastLayers) return nullptr;
    auto it = std::find_if(st.layerObjects.begin(), st.layerObjects.end(),
                           [&](const State::LayerObjects& l) { return l.mask == layerMask; });
    if (it == st.layerObjects.end()) {
        // Lists for up to four masks are kept and the oldest goes first, so a fifth mask in
        // regular use causes lists to be built again and again.
        if (st.layerObjects.size() >= 4) st.layerObjects.erase(st.layerObjects.begin());
        st.layerObjects.push_back({});
        it = st.layerObjects.end() - 1;
        it->mask = layerMask;
    }
    State::LayerObjects& l = *it;
    // The cached pointers hold only while no object was added or removed and no scene object
    // changed its layer; a change in either counter rebuilds the list.
    if (l.objectsVersion != st.objectsVersion || l.layerChanges != SceneObject::LayerChanges()) {
        l.objectsVersion = st.objectsVersion;
        l.layerChanges = SceneObject::LayerChanges();
        l.objects.clear();
        const auto onLayers = [layerMask](const Shape& s) {
            return ((layerMask >> s.collider->GetSceneObject().Layer()) & 1u) != 0;
        };
        for (const auto& s : st.shapes) {
            // Covers statics and the triggers of bodies; solids of a body have no object of their
            // own and come in through the next loop.
            if (s && s->object && onLayers(*s)) l.objects.push_back(s->object.get());
        }
        // One solid on a wanted layer is enough to list the body. RayFilter then sorts out its
        // single colliders.
        for (const auto& b : st.bodies) {
            if (b->body &&
                std::any_of(b->solids.begin(), b->solids.end(), [&](Shape* s) { return onLayers(*s); }))
                l.objects.push_back(b->body.get());
        }
        l.few = l.objects.size() <= kFew;
    }
    // A crowded list is kept as well, so that the count is not repeated on each ray. The pointer
    // is good until the next call, which may rebuild or drop the list behind it.
    return l.few ? &l.objects : nullptr;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) {
    // An infinite distance is allowed and cut to kMaxRayLength below; only NaN is refused, as it
    // would spoil that comparison.
    if (!Math::IsFinite(origin) || !Math::IsFinite(direction) || std::isnan(maxDistance)) {
        Log::Write("Raycast: origin " + PhysicsText::Format(origin) + ", direction " +
                   PhysicsText::Format(direction) + ", distance " + PhysicsText::Format(maxDistance) +
                   " is not a number; no hit");
        return std::nullopt;
    }
    float length = glm::length(direction);
    // A zero direction has no unit vector, so this also guards the division below.
    if (!(length > 0) || !(maxDistance > 0)) return std::nullopt;
    Flush();
    Vec3 unit = direction / length;
    float range = std::min(maxDistance, kMaxRayLength);
    btVector3 from = ToBullet(origin);
    btVector3 to = ToBullet(origin + unit * range);
    RayFilter filter;
    filter.layerMask = layerMask;
    filter.triggers = triggers;
    if (const std::vector<btCollisionObject*>* few = ObjectsOnLayers(layerMask)) {
        // What the broadphase walk would do for each of them: its box, then its shape.
        const btTransform fromPose(btQuaternion::getIdentity(), from),
            toPose(btQuaternion::getIdentity(), to);
        for (btCollisionObject* o : *few) {
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            if (!proxy || !filter.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) continue;
            // btRayAabb takes this as the limit and overwrites it with the entry point into the
            // box, so it gets a copy. The limit shrinks with each hit, which skips boxes that lie
            // behind the closest one.
            btScalar reach = filter.m_closestHitFraction;
            btVector3 normal;
            if (!btRayAabb(from, to, proxy->m_aabbMin, proxy->m_aabbMax, reach, normal)) continue;
            btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(),
                                            o->getWorldTransform(), filter);
        }
    } else {
        m_state->world.rayTest(from, to, filter);
    }
    if (!filter.best) return std::nullopt;
    RaycastHit hit;
    hit.collider = filter.best->collider;
    hit.object = &hit.collider->GetSceneObject();
    hit.rigidbody = filter.best->body ? filter.best->body->rigidbody : nullptr;
    // The fraction runs along the shortened ray, not maxDistance as passed in: 0.25 of a range of
    // 80 is 20 units.
    hit.distance = filter.m_closestHitFraction * range;
    hit.point = origin + unit * hit.distance;
    hit.normal = Math::Normalized(FromBullet(filter.normal));
    return hit;
}
