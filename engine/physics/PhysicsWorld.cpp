#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BodyDrawPoses.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBodies.h"
#include "engine/physics/PhysicsContacts.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsText.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxRayLength = 1e5f; ///< world units; float hits beyond this mean little

/// Ray filter by layer and trigger flag. It decides per collider, also inside a body's shape,
/// and never relies on Bullet's group masks (which are two-way and stop on triggers).
struct RayFilter : btCollisionWorld::RayResultCallback {
    uint32_t layerMask = 0;
    QueryTriggers triggers = QueryTriggers::Collide;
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
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysicsWorld::Shape* s = ShapeOf(r.m_collisionObject, child);
        if (!s || !Accepts(*s) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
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

PhysicsWorld::PhysicsWorld(Scene&)
    : m_state(std::make_unique<State>()), m_shapes(std::make_unique<ShapeBuilder>(*m_state)),
      m_bodies(std::make_unique<PhysicsBodies>(*m_state)),
      m_contacts(std::make_unique<PhysicsContacts>(*m_state)),
      m_drawPoses(std::make_unique<BodyDrawPoses>(*m_state)) {
    // A contact bounces as much as its bouncier side: a light prop set to bounce flies off the
    // car's body, which has none. Grip stays the product of both sides.
    gCalculateCombinedRestitutionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
        return std::max(a->getRestitution(), b->getRestitution());
    };
    btDiscreteDynamicsWorld& world = m_state->world;
    world.setGravity(ToBullet(m_gravity));
    // Statics sleep and are re-boxed when they move (SyncFromTransforms), so only moving objects
    // are updated each step.
    world.setForceUpdateAllAabbs(false);
    world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar) {
            static_cast<PhysicsWorld*>(w->getWorldUserInfo())->m_bodies->RecordVelocities();
        },
        this, true);
    world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar) {
            static_cast<PhysicsWorld*>(w->getWorldUserInfo())->m_contacts->Collect();
        },
        this, false);
}

PhysicsWorld::~PhysicsWorld() {
    // Components leave before the scene's systems go; any still here lose their link.
    for (auto& b : m_state->bodies) {
        m_bodies->TearDown(*b);
        b->rigidbody->m_world = nullptr;
        b->rigidbody->m_body = nullptr;
    }
    for (auto& s : m_state->shapes) {
        if (!s) continue;
        m_shapes->RemoveObject(*s);
        s->collider->m_world = nullptr;
        s->collider->m_shape = nullptr;
    }
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    if (!Math::IsFinite(gravity)) {
        Log::Write("PhysicsWorld: gravity " + PhysicsText::Format(gravity) + " is not a number; refused");
        return;
    }
    m_gravity = gravity;
    m_state->world.setGravity(ToBullet(gravity));
    m_bodies->SetGravity(gravity);
}

// Registration. Building waits for Flush, so that a body and its colliders, which enable one by
// one, are built once.

void PhysicsWorld::AddBody(Rigidbody& rigidbody) {
    if (rigidbody.m_body) return;
    auto owned = std::make_unique<Body>();
    Body* b = owned.get();
    b->rigidbody = &rigidbody;
    b->transform = &rigidbody.GetTransform();
    rigidbody.m_body = b;
    m_state->bodies.push_back(std::move(owned));
    m_state->MarkDirty(*b);
    // Colliders below may now move with this body instead of being static or an ancestor's.
    for (Collider* c : rigidbody.GetSceneObject().GetComponentsInChildren<Collider>()) {
        if (c->m_shape) m_state->MarkDirty(*c->m_shape);
    }
}

void PhysicsWorld::RemoveBody(Rigidbody& rigidbody) {
    Body* b = rigidbody.m_body;
    if (!b) return;
    m_bodies->TearDown(*b);
    for (Shape* s : b->members) {
        s->body = nullptr;
        m_state->MarkDirty(*s);
    }
    std::erase(m_state->dirtyBodies, b);
    rigidbody.m_body = nullptr;
    std::erase_if(m_state->bodies, [b](const auto& p) { return p.get() == b; });
}

void PhysicsWorld::RebuildBody(Rigidbody& rigidbody) {
    if (!rigidbody.m_body) return;
    m_bodies->TearDown(*rigidbody.m_body);
    m_state->MarkDirty(*rigidbody.m_body);
}

void PhysicsWorld::Teleport(Rigidbody& rigidbody) {
    if (Body* b = rigidbody.m_body) m_bodies->Teleport(*b);
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.m_shape) return;
    auto owned = std::make_unique<Shape>();
    Shape* s = owned.get();
    s->collider = &collider;
    s->transform = &collider.GetTransform();
    collider.m_shape = s;
    if (collider.m_contactOrder == 0) collider.m_contactOrder = m_state->nextContactOrder++;
    s->order = collider.m_contactOrder;
    s->index = m_state->shapes.size();
    m_state->shapes.push_back(std::move(owned));
    m_state->MarkDirty(*s);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    Shape* s = collider.m_shape;
    if (!s) return;
    if (Body* b = s->body) {
        m_bodies->TearDown(*b);
        std::erase(b->members, s);
        m_state->MarkDirty(*b);
    } else {
        m_shapes->RemoveObject(*s);
    }
    if (s->dirty) std::erase(m_state->dirtyShapes, s);
    m_contacts->Forget(collider.m_contactOrder);
    collider.m_shape = nullptr;
    // A gap instead of an erase: a level's teardown removes every collider, one by one.
    auto& shapes = m_state->shapes;
    shapes[s->index].reset();
    if (++m_state->shapeGaps * 2 > shapes.size()) {
        std::erase(shapes, nullptr);
        for (size_t i = 0; i < shapes.size(); ++i)
            shapes[i]->index = i;
        m_state->shapeGaps = 0;
    }
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    Shape* s = collider.m_shape;
    if (!s) return;
    if (s->body) {
        m_bodies->TearDown(*s->body);
        m_state->MarkDirty(*s->body);
    } else {
        m_shapes->RemoveObject(*s);
        m_state->MarkDirty(*s);
    }
}

Rigidbody* PhysicsWorld::AttachedRigidbody(const Collider& collider) {
    Flush();
    return collider.m_shape && collider.m_shape->body ? collider.m_shape->body->rigidbody : nullptr;
}

PhysicsWorld::Body* PhysicsWorld::FindOwner(const Collider& collider) const {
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
    shapes.swap(st.dirtyShapes);
    for (Shape* s : shapes)
        Reattach(*s);
    std::vector<Body*> bodies;
    bodies.swap(st.dirtyBodies);
    for (Body* b : bodies) {
        b->dirty = false;
        m_bodies->Build(*b, m_gravity);
    }
}

void PhysicsWorld::Reattach(Shape& s) {
    s.dirty = false;
    Body* owner = FindOwner(*s.collider);
    if (owner != s.body) {
        if (Body* old = s.body) {
            m_bodies->TearDown(*old);
            std::erase(old->members, &s);
            m_state->MarkDirty(*old);
        } else {
            m_shapes->RemoveObject(s);
        }
        s.body = owner;
        if (owner) {
            m_bodies->TearDown(*owner);
            owner->members.push_back(&s);
            m_state->MarkDirty(*owner);
        }
    }
    if (!owner && !s.object) m_shapes->BuildStatic(s);
}

// The step.

void PhysicsWorld::AfterFixedTick() {
    float step = Time::FixedDeltaTime();
    if (!(step > 0)) return;
    Flush();
    SyncFromTransforms();
    m_bodies->Prepare(step);
    m_state->world.stepSimulation(step, 0, step); // exactly one internal step
    m_bodies->Finish();
    m_contacts->Send();
    m_drawPoses->Record();
}

void PhysicsWorld::SyncFromTransforms() {
    m_bodies->SyncFromTransforms();
    m_shapes->SyncStatics();
    Flush();
}

// Drawing between steps.

void PhysicsWorld::BeginDraw() {
    m_drawPoses->Begin();
}

void PhysicsWorld::EndDraw() {
    m_drawPoses->End();
}

// Queries.

const std::vector<btCollisionObject*>* PhysicsWorld::ObjectsOnLayers(uint32_t layerMask) {
    constexpr size_t kFew = 32; ///< above this the broadphase walk is as cheap
    State& st = *m_state;
    if (layerMask == ~0u || layerMask == kDefaultRaycastLayers) return nullptr;
    auto it = std::find_if(st.layerObjects.begin(), st.layerObjects.end(),
                           [&](const State::LayerObjects& l) { return l.mask == layerMask; });
    if (it == st.layerObjects.end()) {
        if (st.layerObjects.size() >= 4) st.layerObjects.erase(st.layerObjects.begin());
        st.layerObjects.push_back({});
        it = st.layerObjects.end() - 1;
        it->mask = layerMask;
    }
    State::LayerObjects& l = *it;
    if (l.objectsVersion != st.objectsVersion || l.layerChanges != SceneObject::LayerChanges()) {
        l.objectsVersion = st.objectsVersion;
        l.layerChanges = SceneObject::LayerChanges();
        l.objects.clear();
        const auto onLayers = [layerMask](const Shape& s) {
            return ((layerMask >> s.collider->GetSceneObject().Layer()) & 1u) != 0;
        };
        for (const auto& s : st.shapes) {
            if (s && s->object && onLayers(*s)) l.objects.push_back(s->object.get());
        }
        for (const auto& b : st.bodies) {
            if (b->body &&
                std::any_of(b->solids.begin(), b->solids.end(), [&](Shape* s) { return onLayers(*s); }))
                l.objects.push_back(b->body.get());
        }
        l.few = l.objects.size() <= kFew;
    }
    return l.few ? &l.objects : nullptr;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) {
    if (!Math::IsFinite(origin) || !Math::IsFinite(direction) || std::isnan(maxDistance)) {
        Log::Write("Raycast: origin " + PhysicsText::Format(origin) + ", direction " +
                   PhysicsText::Format(direction) + ", distance " + PhysicsText::Format(maxDistance) +
                   " is not a number; no hit");
        return std::nullopt;
    }
    float length = glm::length(direction);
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
    hit.distance = filter.m_closestHitFraction * range;
    hit.point = origin + unit * hit.distance;
    hit.normal = Math::Normalized(FromBullet(filter.normal));
    return hit;
}
