/*
 * Turns collider geometry into Bullet shapes and keeps an object of its own in the world for a
 * collider without a body. BuildStatic makes that object and records the matrix, move stamp, scale
 * and last finite pose; SyncStatics later compares the transform with those records. A plain move
 * only updates the object, while a changed scale, or a collider that was left out, goes through
 * MarkDirty to be built again.
 */
#include "engine/physics/ShapeBuilder.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicsText.h"

std::unique_ptr<btCollisionShape> ShapeBuilder::MakeShape(const ColliderGeometry& g) {
    switch (g.kind) {
    case ColliderGeometry::Kind::Box: {
        auto box = std::make_unique<btBoxShape>(ToBullet(g.halfExtents));
        box->setMargin(BoxMargin(g.halfExtents));
        return box;
    }
    case ColliderGeometry::Kind::Sphere:
        return std::make_unique<btSphereShape>(g.radius);
    case ColliderGeometry::Kind::Capsule: {
        // Bullet wants only the length between the two cap centres. Height 2 and radius 0.5 leave
        // 1; height 0.8 and radius 0.5 would give -0.2, which is held at 0 and makes a sphere.
        float cylinder = std::max(0.0f, g.height - 2 * g.radius);
        if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(g.radius, cylinder);
        if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(g.radius, cylinder);
        return std::make_unique<btCapsuleShape>(g.radius, cylinder);
    }
    }
    return nullptr;
}

bool ShapeBuilder::ColliderPose(const Collider& c, btTransform& out) {
    const Transform& t = c.GetTransform();
    Vec3 centre = t.TransformPoint(c.Center());
    Quat rotation = t.Rotation();
    if (!Math::IsFinite(centre) || !Finite(rotation)) return false;
    out = Pose(centre, rotation);
    return true;
}

std::string ShapeBuilder::PoseFault(const Collider& c) {
    const Transform& t = c.GetTransform();
    if (Math::IsFinite(t.Position()) && Finite(t.Rotation()))
        return "centre " + PhysicsText::Format(c.Center()) + " (in the world " +
               PhysicsText::Format(t.TransformPoint(c.Center())) + ") is not a finite number";
    return "position " + PhysicsText::Format(t.Position()) + " is not a number";
}

void ShapeBuilder::RemoveObject(PhysicsWorld::Shape& s) {
    if (s.object) {
        // Bullet holds raw pointers, the world to the object and the object to the shape. The
        // object therefore leaves the world before it is freed, and is freed before its shape.
        m_state.world.removeCollisionObject(s.object.get());
        ++m_state.objectsVersion;
        s.object.reset();
    }
    s.shape.reset();
    s.childIndex = -1;
}

void ShapeBuilder::BuildStatic(PhysicsWorld::Shape& s) {
    RemoveObject(s);
    Collider& c = *s.collider;
    Transform& t = c.GetTransform();
    // Recorded before the checks that can fail, so SyncStatics queues a left-out collider again
    // only after its matrix changes, not on each pass.
    s.seenWorld = t.LocalToWorld();
    s.seenMoves = t.MoveStamp();
    s.builtScale = Abs(t.LossyScale());
    s.trigger = c.IsTrigger();
    btTransform pose;
    if (!ColliderPose(c, pose)) {
        if (!s.refusedPose) {
            Log::Write(c.Describe() + ": " + PoseFault(c) + "; left out of the world until it is");
        }
        s.refusedPose = true;
        return;
    }
    s.refusedPose = false;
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
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // The object leads back to s through this pointer, so s must keep its address for as long as
    // the object exists.
    object->setUserPointer(&s);
    object->setUserIndex(kTagShape);
    object->setActivationState(ISLAND_SLEEPING);
    m_state.world.addCollisionObject(object.get(), s.trigger ? kStaticTrigger : kStaticSolid,
                                     s.trigger ? kStaticTriggerMask : kStaticSolidMask);
    ++m_state.objectsVersion;
    s.object = std::move(object);
}

void ShapeBuilder::SyncStatics() {
    for (auto& owned : m_state.shapes) {
        if (owned && !owned->body) SyncStatic(*owned);
    }
}

void ShapeBuilder::SyncStatic(PhysicsWorld::Shape& s) {
    // Scenery stands still: most static colliders are passed over on their stamp alone.
    Transform& t = *s.transform;
    if (t.MoveStamp() == s.seenMoves) return;
    const Mat4& m = t.LocalToWorld();
    s.seenMoves = t.MoveStamp();
    if (SameMatrix(m, s.seenWorld)) return;
    s.seenWorld = m;
    if (!s.object || ScaleChanged(Abs(t.LossyScale()), s.builtScale)) {
        // Unbuilt (refused) or resized: try again.
        RemoveObject(s);
        m_state.MarkDirty(s);
        return;
    }
    btTransform pose;
    if (!ColliderPose(*s.collider, pose)) {
        Log::Write(s.collider->Describe() + ": " + PoseFault(*s.collider) +
                   "; refused, the collider stays where it was");
        // Puts the transform back to the last finite pose and records the resulting matrix, so the
        // next pass finds no move to handle.
        t.SetPositionAndRotation(s.goodPosition, s.goodRotation);
        s.seenWorld = t.LocalToWorld();
        return;
    }
    s.goodPosition = t.Position();
    s.goodRotation = t.Rotation();
    s.object->setWorldTransform(pose);
    s.object->setInterpolationWorldTransform(pose);
    // Brings the broadphase box to the new pose; without it, overlap searches could still use the
    // old one.
    m_state.world.updateSingleAabb(s.object.get());
}
