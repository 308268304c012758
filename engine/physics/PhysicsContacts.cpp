/*
 * Turns Bullet's contact manifolds into enter events for components. Collect, run inside the step,
 * flattens the manifolds into a list sorted by pair key, walks it beside the previous step's
 * touching pairs and queues an event for each reportable pair that is new. Send later delivers the
 * queue, so handlers run outside the step and work from copied contact data. The touching list
 * carries over between steps and has to stay in key order, as the walk depends on it.
 */
#include "engine/physics/PhysicsContacts.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

using Shape = PhysicsWorld::Shape;

namespace {

// The tag is tested first because the user pointer is a Body only under kTagBody; under kTagShape
// it is a Shape.
bool IsCompound(const btCollisionObject* object) {
    return object->getUserIndex() == kTagBody &&
           static_cast<PhysicsWorld::Body*>(object->getUserPointer())->compound;
}

// Linear velocity plus spin cross arm: a spin of (0,0,2) with an arm of (1,0,0) adds (0,2,0). It
// uses the recorded velocities because the solver has already changed the body's own. A side
// without a body counts as still.
Vec3 VelocityAt(const PhysicsWorld::Body* body, const btVector3& point) {
    if (!body || !body->body) return Vec3(0);
    btVector3 r = point - body->body->getCenterOfMassPosition();
    return FromBullet(body->preVelocity + body->preAngularVelocity.cross(r));
}

} // namespace

bool PhysicsContacts::Live(const Ref<Collider>& ref) {
    const Collider* c = ref.Get();
    return c && c->m_shape && c->IsActiveAndEnabled();
}

// Erasing keeps the remaining keys in order, which FindBegun needs.
void PhysicsContacts::Forget(uint64_t order) {
    std::erase_if(m_touching, [order](const PhysicsPairKey& k) { return k.a == order || k.b == order; });
}

void PhysicsContacts::Collect() {
    GatherPoints();
    FindBegun();
}

void PhysicsContacts::GatherPoints() {
    m_contacts.clear();
    btCollisionDispatcher& dispatcher = m_state.dispatcher;
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        // Bullet keeps a manifold while bounding boxes overlap, even with no contact points in it.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // Without a compound shape on either side a manifold is one pair of colliders: its
        // deepest point stands for it. Otherwise each point names its pair of children.
        bool onePair = !IsCompound(o0) && !IsCompound(o1);
        // Distance is negative in overlap, so the smallest is deepest: of -0.01, -0.03 and 0.002,
        // index 1 is taken.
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
            // Bullet may list a pair either way round. Orders 7 and 3 give key {3, 7} with swapped
            // set, so the pair has the same key in every step.
            bool swap = s0->order > s1->order;
            PhysicsContact c;
            c.a = swap ? s1 : s0;
            c.b = swap ? s0 : s1;
            c.key = {c.a->order, c.b->order};
            c.distance = pt.getDistance();
            c.swapped = swap;
            c.point = &pt;
            m_contacts.push_back(c);
        }
    }
    // Deepest point first within a pair; pairs in collider order, so the run is repeatable.
    std::sort(m_contacts.begin(), m_contacts.end(), [](const PhysicsContact& x, const PhysicsContact& y) {
        return x.key != y.key ? x.key < y.key : x.distance < y.distance;
    });
}

void PhysicsContacts::FindBegun() {
    m_nextTouching.clear();
    size_t before = 0; // both lists are in key order: one walk along the pairs touching before
    for (size_t i = 0; i < m_contacts.size(); ++i) {
        const PhysicsContact& c = m_contacts[i];
        // Only the first entry of a key's run counts; the sort made it the deepest.
        if (i > 0 && m_contacts[i - 1].key == c.key) continue;
        bool touching = c.distance < 0;
        // The index never moves back. With 1-2 and 3-4 touching before and 1-2 and 2-5 now, 1-2 is
        // matched, 2-5 stops at 3-4 and so is new, and 3-4 drops out.
        while (before < m_touching.size() && m_touching[before] < c.key)
            ++before;
        bool was = before < m_touching.size() && m_touching[before] == c.key;
        // A pair begins when it overlaps and lasts while Bullet keeps any point for it, so a
        // resting contact that hovers around zero does not begin again and again.
        if (touching || was) m_nextTouching.push_back(c.key);
        if (touching && !was) Begin(c);
    }
    m_touching.swap(m_nextTouching);
}

void PhysicsContacts::Begin(const PhysicsContact& c) {
    Shape& a = *c.a;
    Shape& b = *c.b;
    // The pair is already noted as touching, so one turned away here is not tried again while its
    // contact lasts.
    if (!a.body && !b.body) return;
    bool trigger = a.trigger || b.trigger;
    bool dynamic = (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
    bool reported = (a.body && a.body->rigidbody->ContactsWithStatics()) ||
                    (b.body && b.body->rigidbody->ContactsWithStatics());
    // A kinematic body against a static or another kinematic one is reported only if a body asks
    // for contacts with statics; triggers pass regardless.
    if (!trigger && !dynamic && !reported) return;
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
    // Negated when swapped, so that the normal points from b towards a in either case.
    e.normalOnB = FromBullet(c.swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
    e.velocityA = VelocityAt(a.body, point);
    e.velocityB = VelocityAt(b.body, point);
    e.distance = c.distance;
    m_enters.push_back(e);
}

void PhysicsContacts::Send() {
    if (m_enters.empty()) return;
    std::vector<PhysicsEnter> enters;
    // Handlers may queue more events, so the loop runs over a local list that cannot grow under
    // it.
    enters.swap(m_enters);
    for (const PhysicsEnter& e : enters)
        SendEnter(e);
    // Keep the buffer's capacity for the next step unless a handler queued more meanwhile.
    if (m_enters.empty()) {
        // Emptied before it is swapped back, or the events just sent would go out again.
        enters.clear();
        m_enters.swap(enters);
    }
}

void PhysicsContacts::SendEnter(const PhysicsEnter& e) {
    if (e.trigger) {
        SendTo(e.a, e.bodyA, e.b, [&e](Component& c) { c.OnTriggerEnter(*e.b.Get()); });
        SendTo(e.b, e.bodyB, e.a, [&e](Component& c) { c.OnTriggerEnter(*e.a.Get()); });
        return;
    }
    // Built anew for each receiver, after SendTo has found the other collider live. Each side gets
    // a normal pointing towards itself and the other's velocity minus its own: with A at 3 and B
    // at -1 along an axis, A sees -4 and B sees 4.
    auto collision = [&e](bool sideA) {
        Collision col;
        const Ref<Collider>& other = sideA ? e.b : e.a;
        col.collider = other.Get();
        col.object = &col.collider->GetSceneObject();
        col.rigidbody = (sideA ? e.bodyB : e.bodyA).Get();
        col.thisCollider = (sideA ? e.a : e.b).Get();
        col.point = e.point;
        col.normal = sideA ? e.normalOnB : -e.normalOnB;
        col.relativeVelocity = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
        col.separation = e.distance;
        return col;
    };
    SendTo(e.a, e.bodyA, e.b, [&](Component& c) { c.OnCollisionEnter(collision(true)); });
    SendTo(e.b, e.bodyB, e.a, [&](Component& c) { c.OnCollisionEnter(collision(false)); });
}

template <class Call>
void PhysicsContacts::SendTo(const Ref<Collider>& self, const Ref<Rigidbody>& body,
                             const Ref<Collider>& other, Call&& call) {
    if (!Live(self) || !Live(other)) return;
    // Receivers are gathered as references before the first call, since a handler may add or
    // destroy components while the loop runs.
    m_receivers.clear();
    SceneObject& object = self->GetSceneObject();
    for (const auto& c : object.Components())
        m_receivers.emplace_back(c.get());
    if (Rigidbody* rb = body.Get(); rb && &rb->GetSceneObject() != &object) {
        for (const auto& c : rb->GetSceneObject().Components())
            m_receivers.emplace_back(c.get());
    }
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        Component* c = m_receivers[i].Get();
        // Checked before each call, as an earlier handler may have destroyed or disabled this
        // component or the other collider.
        if (!c || !c->IsActiveAndEnabled() || !Live(other)) continue;
        call(*c);
    }
}
