#pragma once

#include "engine/physics/PhysicsWorld.h"

#include <optional>

/// Physics queries on the current scene (Scene::Current()).
class Physics {
public:
    static constexpr float kInfinity = PhysicsWorld::kInfinity;
    static constexpr uint32_t kDefaultRaycastLayers = PhysicsWorld::kDefaultRaycastLayers;

    /// See PhysicsWorld::Raycast; no hit without a current scene.
    static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                             float maxDistance = kInfinity,
                                             uint32_t layerMask = kDefaultRaycastLayers,
                                             QueryTriggers triggers = QueryTriggers::Collide);
    /// Units per second squared.
    static Vec3 Gravity();
    static void SetGravity(const Vec3& gravity);
};
