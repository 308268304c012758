#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsText.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace {

/// Collects every collider the swept box meets, by layer and trigger flag, decided per collider
/// (also inside a body's shape) as the ray filter does.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    uint32_t layerMask = 0;
    QueryTriggers triggers = QueryTriggers::Collide;
    float travel = 0; ///< world units the centre moves
    std::vector<RaycastHit>* hits = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kTagShape)
            return QueryAccepts(*static_cast<PhysicsWorld::Shape*>(object->getUserPointer()), layerMask,
                                triggers);
        // A body's own object holds its solid colliders only.
        return object->getUserIndex() == kTagBody && triggers != QueryTriggers::Only;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysicsWorld::Shape* s = ShapeOf(r.m_hitCollisionObject, child);
        // Returning the closest fraction unchanged keeps every later candidate coming.
        if (!s || !QueryAccepts(*s, layerMask, triggers)) return m_closestHitFraction;
        RaycastHit hit;
        hit.collider = s->collider;
        hit.object = &s->collider->GetSceneObject();
        hit.rigidbody = s->body ? s->body->rigidbody : nullptr;
        hit.distance = r.m_hitFraction * travel;
        // Bullet hands the sweep's hit point over in world space, whatever the member's name.
        hit.point = FromBullet(r.m_hitPointLocal);
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.normal = Math::Normalized(FromBullet(n));
        // Nearest first; among equals, in the order Bullet met them, so a run is repeatable.
        auto at = std::upper_bound(hits->begin(), hits->end(), hit.distance,
                                   [](float d, const RaycastHit& h) { return d < h.distance; });
        hits->insert(at, hit);
        return m_closestHitFraction;
    }
};

} // namespace

size_t PhysicsWorld::BoxSweep(const Vec3& halfExtents, const Vec3& fromCentre, const Quat& fromRotation,
                              const Vec3& toCentre, const Quat& toRotation, std::vector<RaycastHit>& hits,
                              uint32_t layerMask, QueryTriggers triggers) {
    hits.clear();
    if (!Math::IsFinite(halfExtents) || !Math::IsFinite(fromCentre) || !Math::IsFinite(toCentre) ||
        !Finite(fromRotation) || !Finite(toRotation)) {
        Log::Write("BoxSweep: box " + PhysicsText::Format(halfExtents) + " from " +
                   PhysicsText::Format(fromCentre) + " to " + PhysicsText::Format(toCentre) +
                   " is not a number; no hit");
        return 0;
    }
    if (!(halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0)) return 0;
    Flush();
    btBoxShape box(ToBullet(halfExtents));
    box.setMargin(BoxMargin(halfExtents));
    const btTransform from(ToBullet(glm::normalize(fromRotation)), ToBullet(fromCentre));
    const btTransform to(ToBullet(glm::normalize(toRotation)), ToBullet(toCentre));
    SweepCollector collector;
    collector.layerMask = layerMask;
    collector.triggers = triggers;
    collector.travel = glm::distance(fromCentre, toCentre);
    collector.hits = &hits;
    m_state->world.convexSweepTest(&box, from, to, collector);
    return hits.size();
}
