#pragma once

#include "engine/physics/PhysicsInternals.h"

/// The world's rigid bodies and the triggers that move with them: built from their colliders and
/// the content of their Rigidbody, kept in step with their transforms before each step and written
/// back after it.
class PhysicsBodies {
public:
    explicit PhysicsBodies(PhysicsWorld::State& state) : m_state(state) {}

    /// Builds the body afresh where its transform is, from its colliders, under this gravity.
    void Build(PhysicsWorld::Body& b, const Vec3& gravity);
    /// Takes the body and its triggers out of the world; its velocities stay on its Rigidbody.
    void TearDown(PhysicsWorld::Body& b);
    /// Places the body where its transform is, with no sweep.
    void Teleport(PhysicsWorld::Body& b);
    /// Moves the body's triggers to its pose, unless they are there already.
    void PlaceTriggers(PhysicsWorld::Body& b);
    void SetGravity(const Vec3& gravity);

    /// Before a step: the poses the transforms and kinematic moves asked for. A body that cannot
    /// follow (rescaled, a collider resized or moved against it) is queued to be built again.
    void SyncFromTransforms();
    /// Drag and the angular speed cap on the dynamic bodies awake.
    void Prepare(float step);
    /// Inside the step, just before the solver: each body's velocities, for its contacts.
    void RecordVelocities();
    /// After a step: the bodies' poses into their transforms.
    void Finish();

private:
    /// The solid volume of a body's colliders and its volume-weighted centre, in the object's frame.
    struct Solids {
        float volume = 0;
        btVector3 weighted{0, 0, 0};
    };
    bool AcceptPose(PhysicsWorld::Body& b, const Vec3& position, const Quat& rotation);
    Solids BuildMembers(PhysicsWorld::Body& b, const btTransform& toObject);
    btCollisionShape* MakeBodyShape(PhysicsWorld::Body& b, const Solids& solids);
    void MakeRigidBody(PhysicsWorld::Body& b, btCollisionShape* shape, const btTransform& objectPose,
                       const Vec3& gravity);
    void AddTriggers(PhysicsWorld::Body& b, const btTransform& objectPose);

    /// False when the body was torn down to be built again.
    bool FollowTransform(PhysicsWorld::Body& b);
    void RefuseTransform(PhysicsWorld::Body& b, const Vec3& position);
    void ApplyMove(PhysicsWorld::Body& b);
    /// False when a collider's move against the body needs it built again.
    bool FollowMembers(PhysicsWorld::Body& b);
    void SetFrame(PhysicsWorld::Body& b, const btTransform& frame);

    /// False (and put back at rest) when the step gave a pose or velocity that is not a number.
    bool StepWasFinite(PhysicsWorld::Body& b);
    void WritePose(PhysicsWorld::Body& b);

    PhysicsWorld::State& m_state;
};
