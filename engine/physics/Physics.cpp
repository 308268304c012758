/*
 * Forwards ray queries and gravity to the physics world of the current scene. Without a scene or
 * world, a ray hits nothing and Gravity returns a default, while SetGravity logs and drops the
 * value when there is no scene.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"

std::optional<RaycastHit> Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers triggers) {
    Scene* scene = Scene::Current();
    PhysicsWorld* world = scene ? scene->FindSystem<PhysicsWorld>() : nullptr;
    if (!world) return std::nullopt;
    return world->Raycast(origin, direction, maxDistance, layerMask, triggers);
}

Vec3 Physics::Gravity() {
    Scene* scene = Scene::Current();
    // Unlike SetGravity, reading looks the world up with FindSystem and copes with there being
    // none.
    PhysicsWorld* world = scene ? scene->FindSystem<PhysicsWorld>() : nullptr;
    return world ? world->Gravity() : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& gravity) {
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Write("Physics: no current scene to set the gravity of");
        return;
    }
    scene->System<PhysicsWorld>().SetGravity(gravity);
}
