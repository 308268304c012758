#pragma once

#include "engine/physics/PhysicsInternals.h"

#include <memory>
#include <string>

struct ColliderGeometry;

/// Bullet shapes from the colliders' geometry, and the static colliders' own objects: built where
/// their objects stand and moved with them when they move.
class ShapeBuilder {
public:
    explicit ShapeBuilder(PhysicsWorld::State& state) : m_state(state) {}

    /// The shape of the geometry, in world units.
    static std::unique_ptr<btCollisionShape> MakeShape(const ColliderGeometry& g);
    /// The collider's world pose: its centre, turned with its object. False when not finite.
    static bool ColliderPose(const Collider& c, btTransform& out);
    /// Which value made ColliderPose fail, for the log: "position (..) is not a number" or the centre.
    static std::string PoseFault(const Collider& c);

    /// A collider without a body as an object of its own; left out (and said) while its pose is not
    /// finite or its geometry degenerate.
    void BuildStatic(PhysicsWorld::Shape& s);
    /// Takes the collider's own object out of the world and drops its shape.
    void RemoveObject(PhysicsWorld::Shape& s);
    /// The static colliders whose objects moved since the last step: moved, or queued to be built
    /// again when unbuilt or resized.
    void SyncStatics();

private:
    void SyncStatic(PhysicsWorld::Shape& s);

    PhysicsWorld::State& m_state;
};
