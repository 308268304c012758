/*
 * Keeps the Bullet objects of each rigid body and its scene transform in agreement, in both
 * directions. Build makes a btRigidBody from the solid colliders and a separate collision object
 * for each usable trigger; TearDown removes them and keeps the velocities on the component. Before
 * a step, transform changes and requested moves are carried into Bullet and drag is applied; after
 * it, Finish writes the poses back. The seenWorld and seenMoves records tell an outside move from
 * a pose written here, so code that writes a transform must refresh them.
 */
#include "engine/physics/PhysicsBodies.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicsText.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeBuilder.h"

using Body = PhysicsWorld::Body;
using Shape = PhysicsWorld::Shape;

// Building.

void PhysicsBodies::Build(Body& b, const Vec3& gravity) {
    // Must come first: it saves the running velocities for MakeRigidBody and empties b.solids, to
    // which BuildMembers appends.
    TearDown(b);
    Transform& t = b.rigidbody->GetTransform();
    Vec3 position = t.Position();
    Quat rotation = t.Rotation();
    // Recorded before the pose is checked, so that a refused body also has a matrix to compare
    // with; FollowTransform tries it again once the transform differs.
    b.seenWorld = t.LocalToWorld();
    b.seenMoves = t.MoveStamp();
    b.builtScale = Abs(t.LossyScale());
    b.hasTriggers = false;
    b.triggersPlaced = false;
    if (!AcceptPose(b, position, rotation)) return;
    const btTransform objectPose = Pose(position, rotation);
    const Solids solids = BuildMembers(b, objectPose.inverse());
    btCollisionShape* shape = MakeBodyShape(b, solids);
    MakeRigidBody(b, shape, objectPose, gravity);
    AddTriggers(b, objectPose);
}

bool PhysicsBodies::AcceptPose(Body& b, const Vec3& position, const Quat& rotation) {
    if (!Math::IsFinite(position) || !Finite(rotation)) {
        // Logged once per refusal: the flag stays set over repeated builds until a finite pose is
        // accepted.
        if (!b.refusedPose) {
            Log::Write(b.rigidbody->Describe() + ": position " + PhysicsText::Format(position) +
                       " is not a number; left out of the world until it is");
        }
        b.refusedPose = true;
        return false;
    }
    b.refusedPose = false;
    return true;
}

PhysicsBodies::Solids PhysicsBodies::BuildMembers(Body& b, const btTransform& toObject) {
    Solids solids;
    for (Shape* s : b.members) {
        Collider& c = *s->collider;
        Transform& ct = c.GetTransform();
        // The baseline for FollowMembers, taken even when the collider is then left out.
        s->seenWorld = ct.LocalToWorld();
        s->seenMoves = ct.MoveStamp();
        s->builtScale = Abs(ct.LossyScale());
        s->trigger = c.IsTrigger();
        btTransform pose;
        if (!ShapeBuilder::ColliderPose(c, pose)) {
            Log::Write(c.Describe() + ": " + ShapeBuilder::PoseFault(c) + "; left out of the world");
            // The shape stays null after TearDown, which is how AddTriggers knows to skip a
            // trigger that was left out.
            continue;
        }
        ColliderGeometry g;
        std::string why;
        if (!c.Geometry(s->builtScale, g, why)) {
            Log::Write(c.Describe() + ": " + why + "; left out of the world");
            continue;
        }
        s->local = toObject * pose;
        s->shape = ShapeBuilder::MakeShape(g);
        // Triggers keep their shape and local pose but count neither towards the solid shape nor
        // towards the centre of mass.
        if (s->trigger) continue;
        b.solids.push_back(s);
        float v = g.Volume();
        // Sums for a volume-weighted mean: volumes 1 and 3 at x = 0 and x = 4 give 12 / 4, a
        // centre at x = 3.
        solids.weighted += s->local.getOrigin() * v;
        solids.volume += v;
    }
    return solids;
}

// Bullet takes a body's origin as its centre of mass, so b.offset holds that frame relative to the
// object. Without solids it is the object's own frame, a lone collider with an automatic centre
// lends its own pose, and otherwise a compound is built around the chosen centre.
btCollisionShape* PhysicsBodies::MakeBodyShape(Body& b, const Solids& solids) {
    const Rigidbody& rb = *b.rigidbody;
    btCollisionShape* shape = nullptr;
    if (b.solids.empty()) {
        b.empty = std::make_unique<btEmptyShape>();
        shape = b.empty.get();
        b.offset.setIdentity();
    } else if (b.solids.size() == 1 && rb.AutomaticCenterOfMass()) {
        shape = b.solids.front()->shape.get();
        b.offset = b.solids.front()->local;
    } else {
        // A centre set by hand is in local units and needs the scale; the volume test keeps the
        // mean from dividing by zero.
        const btVector3 centre = !rb.AutomaticCenterOfMass() ? ToBullet(rb.CenterOfMass() * b.builtScale)
                                 : solids.volume > 0         ? solids.weighted / solids.volume
                                                             : btVector3(0, 0, 0);
        b.offset = btTransform(btQuaternion::getIdentity(), centre);
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        const btTransform fromOffset = b.offset.inverse();
        for (size_t i = 0; i < b.solids.size(); ++i) {
            // Children are stored relative to the centre of mass: with the centre at x = 3, a
            // collider at x = 4 becomes a child at x = 1. The child index follows the order of
            // b.solids.
            b.compound->addChildShape(fromOffset * b.solids[i]->local, b.solids[i]->shape.get());
            b.solids[i]->childIndex = static_cast<int>(i);
        }
        shape = b.compound.get();
    }
    // A lone collider centred on its object computes to the identity give or take rounding.
    b.hasOffset = !Near(b.offset, btTransform::getIdentity());
    // Snapped to the exact identity, so that the rounding does not enter later pose conversions.
    if (!b.hasOffset) b.offset.setIdentity();
    b.inverseOffset = b.offset.inverse();
    return shape;
}

void PhysicsBodies::MakeRigidBody(Body& b, btCollisionShape* shape, const btTransform& objectPose,
                                  const Vec3& gravity) {
    Rigidbody& rb = *b.rigidbody;
    const bool kinematic = rb.IsKinematic();
    btVector3 inertia(0, 0, 0);
    // Bullet expects zero mass and inertia for a body it does not move itself, so a kinematic one
    // keeps the zeros.
    if (!kinematic) {
        if (b.solids.empty()) {
            // A solid ball has 2/5 of mass times radius squared, here 0.1 times the mass. Zero
            // would make Bullet treat the body as unable to turn.
            inertia = btVector3(1, 1, 1) * (0.1f * rb.Mass()); // a ball of radius 0.5
        } else {
            shape->calculateLocalInertia(rb.Mass(), inertia);
        }
    }
    // No motion state is given: poses are copied by hand, in by SetFrame and Teleport, out by
    // WritePose.
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : rb.Mass(), nullptr, shape, inertia);
    info.m_startWorldTransform = b.Frame(objectPose);
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    body.setUserPointer(&b);
    // The index tells what the user pointer is: a Body here, a Shape on the trigger objects. Check
    // it before casting.
    body.setUserIndex(kTagBody);
    // The spin a body is given stays as given (no gyroscopic drift), as the crash spin expects.
    int flags = body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    // Must be set before addRigidBody, which otherwise gives the body the world's gravity.
    if (!rb.UseGravity()) flags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(flags);
    if (kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping kinematic body would miss sleeping and static triggers.
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    body.setLinearFactor(LinearFactor(rb.Constraints()));
    body.setAngularFactor(AngularFactor(rb.Constraints()));
    body.setFriction(rb.Friction());
    body.setRollingFriction(rb.RollingFriction());
    body.setRestitution(rb.Restitution());
    int group = kinematic ? kKinematic : kDynamic;
    // Without solids the body still moves in the world but meets nothing.
    int mask = b.solids.empty()           ? 0
               : !kinematic               ? kAllGroups
               : rb.ContactsWithStatics() ? kKinematicContactsMask
                                          : kKinematicMask;
    m_state.world.addRigidBody(&body, group, mask);
    // Goes up with each object added or removed in these methods; a new add or remove needs the
    // same.
    ++m_state.objectsVersion;
    if (!kinematic) {
        // What the component held while the body was out of the world goes on in it.
        body.setGravity(rb.UseGravity() ? ToBullet(gravity) : btVector3(0, 0, 0));
        // The factors are zero on locked axes, so a stored velocity cannot move the body along
        // them.
        body.setLinearVelocity(ToBullet(rb.m_velocity) * body.getLinearFactor());
        float cap = AngularSpeedLimit(rb.MaxAngularVelocity(), Time::FixedDeltaTime());
        body.setAngularVelocity(CapLength(ToBullet(rb.m_angularVelocity), cap) * body.getAngularFactor());
        if (rb.m_pendingForce != Vec3(0)) body.applyCentralForce(ToBullet(rb.m_pendingForce));
    }
    // Cleared in either case: a dynamic body has just taken the force, and a kinematic one drops
    // it. A later rebuild must not apply it again.
    rb.m_pendingForce = Vec3(0);
    b.kinematic = kinematic;
}

void PhysicsBodies::AddTriggers(Body& b, const btTransform& objectPose) {
    std::vector<btCollisionObject*> triggers;
    for (Shape* s : b.members) {
        if (!s->trigger || !s->shape) continue;
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(s->shape.get());
        object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Bullet skips a pair in which both objects are inactive, so the trigger stays awake to
        // meet sleeping bodies.
        object->setActivationState(DISABLE_DEACTIVATION);
        object->setWorldTransform(objectPose * s->local);
        object->setUserPointer(s);
        object->setUserIndex(kTagShape);
        // A body's own colliders never meet each other.
        object->setIgnoreCollisionCheck(b.body.get(), true);
        // Bullet asks both objects of a pair, so it is enough that the later trigger ignores the
        // earlier ones.
        for (btCollisionObject* other : triggers)
            object->setIgnoreCollisionCheck(other, true);
        m_state.world.addCollisionObject(object.get(), kBodyTrigger, kAllGroups);
        ++m_state.objectsVersion;
        triggers.push_back(object.get());
        s->object = std::move(object);
        b.hasTriggers = true;
    }
}

// Bullet holds bare pointers, so objects leave the world before they are destroyed, and shapes go
// after the objects that use them. A second call finds nothing built and leaves the saved
// velocities alone.
void PhysicsBodies::TearDown(Body& b) {
    btDiscreteDynamicsWorld& world = m_state.world;
    for (Shape* s : b.members) {
        if (s->object) {
            world.removeCollisionObject(s->object.get());
            ++m_state.objectsVersion;
            s->object.reset();
        }
    }
    if (b.body) {
        // Kept on the component, so that a rebuilt body goes on at the same speed.
        b.rigidbody->m_velocity = FromBullet(b.body->getLinearVelocity());
        b.rigidbody->m_angularVelocity = FromBullet(b.body->getAngularVelocity());
        world.removeRigidBody(b.body.get());
        ++m_state.objectsVersion;
        b.body.reset();
    }
    // The compound points at the members' shapes and therefore goes before them.
    b.compound.reset();
    b.empty.reset();
    b.solids.clear();
    for (Shape* s : b.members) {
        s->shape.reset();
        s->childIndex = -1;
    }
}

void PhysicsBodies::Teleport(Body& b) {
    // A requested move from before the teleport would pull the body away again at the next sync.
    b.hasMovePosition = b.hasMoveRotation = false;
    b.drawRestart = true;
    if (!b.body) return; // built where the transform is
    Transform& t = *b.transform;
    btTransform frame = b.Frame(Pose(t.Position(), t.Rotation()));
    b.body->setWorldTransform(frame);
    // Bullet works out a kinematic body's velocity from the gap between this pose and the world
    // one; setting both keeps the jump from counting as speed.
    b.body->setInterpolationWorldTransform(frame);
    b.body->activate(true);
    // Brings the broadphase box to the new place at once, without waiting for a step.
    m_state.world.updateSingleAabb(b.body.get());
    // Marks the new pose as known, so that FollowTransform does not take it for another move.
    b.seenWorld = t.LocalToWorld();
    b.seenMoves = t.MoveStamp();
    PlaceTriggers(b);
}

void PhysicsBodies::PlaceTriggers(Body& b) {
    if (!b.body || !b.hasTriggers) return;
    const btTransform objectPose = b.ObjectPose();
    // Placed there already: the same pose again would change nothing.
    if (b.triggersPlaced && SamePose(objectPose, b.triggersAt)) return;
    b.triggersAt = objectPose;
    b.triggersPlaced = true;
    for (Shape* s : b.members) {
        if (!s->object) continue;
        s->object->setWorldTransform(objectPose * s->local);
        m_state.world.updateSingleAabb(s->object.get());
    }
}

void PhysicsBodies::SetGravity(const Vec3& gravity) {
    for (auto& b : m_state.bodies) {
        // A body out of the world is skipped; it gets its gravity when Build runs.
        if (!b->body || b->kinematic || !b->rigidbody->UseGravity()) continue;
        b->body->setGravity(ToBullet(gravity));
        // A sleeping body would not notice the new gravity.
        b->body->activate(true);
    }
}

// Before the step.

void PhysicsBodies::SyncFromTransforms() {
    // The order matters: the transform is followed first, so a requested move overrides it, and
    // the members are compared after that. Triggers come last, once the body's pose and their
    // local poses are settled.
    for (auto& owned : m_state.bodies) {
        Body& b = *owned;
        if (!FollowTransform(b)) continue;
        ApplyMove(b);
        if (!FollowMembers(b)) {
            TearDown(b);
            m_state.MarkDirty(b);
            continue;
        }
        PlaceTriggers(b);
    }
}

bool PhysicsBodies::FollowTransform(Body& b) {
    Transform& t = *b.transform;
    // Most bodies are not moved between steps: their stamp alone tells.
    bool changed = false;
    // The stamp is a cheap first test. The matrix decides, since an object can be moved and end up
    // where it was.
    if (t.MoveStamp() != b.seenMoves) {
        const Mat4& m = t.LocalToWorld();
        b.seenMoves = t.MoveStamp();
        changed = !SameMatrix(m, b.seenWorld);
    }
    if (!b.body) {
        // A body refused for its pose gets another try only when the transform has changed.
        if (changed && b.refusedPose) m_state.MarkDirty(b);
        return false;
    }
    if (!changed) return true;
    b.seenWorld = t.LocalToWorld();
    Vec3 position = t.Position();
    Quat rotation = t.Rotation();
    if (!Math::IsFinite(position) || !Finite(rotation)) {
        RefuseTransform(b, position);
        return true;
    }
    // The scale is built into the shapes and the offset, so a new one needs a rebuild, not just a
    // new pose.
    if (ScaleChanged(Abs(t.LossyScale()), b.builtScale)) {
        TearDown(b);
        m_state.MarkDirty(b);
        return false;
    }
    SetFrame(b, b.Frame(Pose(position, rotation)));
    return true;
}

void PhysicsBodies::RefuseTransform(Body& b, const Vec3& position) {
    Log::Write(b.rigidbody->Describe() + ": position " + PhysicsText::Format(position) +
               " is not a number; refused, the body stays where it was");
    // The last pose Bullet holds is written back over the bad one and recorded as seen, so the
    // sync can go on with a usable transform.
    Transform& t = *b.transform;
    btTransform objectPose = b.ObjectPose();
    t.SetPositionAndRotation(FromBullet(objectPose.getOrigin()), FromBullet(objectPose.getRotation()));
    b.seenWorld = t.LocalToWorld();
    b.seenMoves = t.MoveStamp();
}

void PhysicsBodies::SetFrame(Body& b, const btTransform& frame) {
    b.body->setWorldTransform(frame);
    if (!b.kinematic) {
        // A dynamic body is teleported; a kinematic one sweeps from its last pose.
        b.body->setInterpolationWorldTransform(frame);
        b.body->activate(true);
    }
}

void PhysicsBodies::ApplyMove(Body& b) {
    if (!b.hasMovePosition && !b.hasMoveRotation) return;
    // Starts from the current pose, so a move of the position alone keeps the rotation, and the
    // other way round.
    btTransform objectPose = b.ObjectPose();
    if (b.hasMovePosition) objectPose.setOrigin(ToBullet(b.movePosition));
    if (b.hasMoveRotation) objectPose.setRotation(ToBullet(b.moveRotation));
    SetFrame(b, b.Frame(objectPose));
    b.hasMovePosition = b.hasMoveRotation = false;
    // Tells Finish to write a kinematic body's pose back; until then the transform still shows the
    // old place.
    b.moved = true;
}

bool PhysicsBodies::FollowMembers(Body& b) {
    const Transform& t = *b.transform;
    for (Shape* s : b.members) {
        if (s->transform == b.transform) continue; // on the body's own object
        Transform& ct = *s->transform;
        if (ct.MoveStamp() == s->seenMoves) continue;
        const Mat4& cm = ct.LocalToWorld();
        s->seenMoves = ct.MoveStamp();
        // A child's world matrix also changes when its body moves, so passing this test does not
        // yet mean it moved against the body.
        if (SameMatrix(cm, s->seenWorld)) continue;
        s->seenWorld = cm;
        btTransform pose;
        if (!ShapeBuilder::ColliderPose(*s->collider, pose) || !Math::IsFinite(t.Position())) continue;
        // This does tell: when a body goes from x = 0 to 5 and its child from 1 to 6, the local
        // pose is still 1 and nothing is rebuilt.
        btTransform local = Pose(t.Position(), t.Rotation()).inverse() * pose;
        // A solid is part of the body's shape and mass centre, so shifting it needs a rebuild. A
        // trigger is its own object and can simply be placed anew, unless its scale changed.
        if (ScaleChanged(Abs(ct.LossyScale()), s->builtScale) || (!s->trigger && !Near(local, s->local)))
            return false;
        s->local = local;
        if (s->trigger) b.triggersPlaced = false; // moved against the body
    }
    return true;
}

void PhysicsBodies::Prepare(float step) {
    for (auto& owned : m_state.bodies) {
        Body& b = *owned;
        if (!b.body || b.kinematic || !b.body->isActive()) continue;
        const Rigidbody& rb = *b.rigidbody;
        btVector3 v = b.body->getLinearVelocity();
        btVector3 w = b.body->getAngularVelocity();
        // Drag 2 over a step of 0.02 keeps 0.96 of the speed. With strong drag the factor would
        // turn negative and reverse the motion, so it stops at zero.
        if (rb.Drag() > 0) v *= std::max(0.0f, 1 - rb.Drag() * step);
        if (rb.AngularDrag() > 0) w *= std::max(0.0f, 1 - rb.AngularDrag() * step);
        b.body->setLinearVelocity(v);
        b.body->setAngularVelocity(CapLength(w, AngularSpeedLimit(rb.MaxAngularVelocity(), step)));
    }
}

void PhysicsBodies::RecordVelocities() {
    for (auto& owned : m_state.bodies) {
        Body& b = *owned;
        if (!b.body) continue;
        // The solver overwrites the velocities when bodies touch, so the speeds they meet at have
        // to be kept beforehand.
        b.preVelocity = b.body->getLinearVelocity();
        b.preAngularVelocity = b.body->getAngularVelocity();
    }
}

// After the step.

void PhysicsBodies::Finish() {
    for (auto& owned : m_state.bodies) {
        Body& b = *owned;
        if (!b.body) continue;
        btRigidBody& body = *b.body;
        if (b.kinematic) {
            // A kinematic body that followed its transform has nothing to write back; only a
            // requested move does.
            if (!b.moved) continue;
            b.moved = false;
        } else {
            if (!body.isActive() || !StepWasFinite(b)) continue;
            // Contacts in the step can spin a body past the limit set in Prepare, so it is capped
            // again.
            body.setAngularVelocity(
                CapLength(body.getAngularVelocity(),
                          AngularSpeedLimit(b.rigidbody->MaxAngularVelocity(), Time::FixedDeltaTime())));
        }
        WritePose(b);
    }
}

bool PhysicsBodies::StepWasFinite(Body& b) {
    btRigidBody& body = *b.body;
    if (Finite(body.getWorldTransform()) && Finite(body.getLinearVelocity()) &&
        Finite(body.getAngularVelocity()))
        return true;
    Log::Write(b.rigidbody->Describe() + ": the step gave a pose or velocity that is not a "
                                         "number; put back where it was, at rest");
    // The transform still holds the pose from before the step, because WritePose runs only after
    // this check passes.
    const Transform& t = *b.transform;
    btTransform frame = b.Frame(Pose(t.Position(), t.Rotation()));
    body.setWorldTransform(frame);
    body.setInterpolationWorldTransform(frame);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    return false;
}

void PhysicsBodies::WritePose(Body& b) {
    Transform& t = *b.transform;
    btTransform objectPose = b.ObjectPose();
    t.SetPositionAndRotation(FromBullet(objectPose.getOrigin()), FromBullet(objectPose.getRotation()));
    b.seenWorld = t.LocalToWorld();
    b.seenMoves = t.MoveStamp();
    // Writing the body's transform also moves the colliders on child objects. Without new records
    // FollowMembers would have to compare each of them again at the next sync.
    for (Shape* s : b.members) {
        if (s->transform != b.transform) {
            Transform& ct = *s->transform;
            s->seenWorld = ct.LocalToWorld();
            s->seenMoves = ct.MoveStamp();
        }
    }
    // Triggers are separate objects that Bullet does not carry along with the body.
    PlaceTriggers(b);
}
