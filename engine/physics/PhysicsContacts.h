#pragma once

#include "engine/core/Object.h"
#include "engine/physics/PhysicsInternals.h"

#include <cstdint>
#include <vector>

class Component;

/// A pair of colliders, the one registered first on the left.
struct PhysicsPairKey {
    uint64_t a = 0;
    uint64_t b = 0;
    friend bool operator==(const PhysicsPairKey&, const PhysicsPairKey&) = default;
    friend auto operator<=>(const PhysicsPairKey&, const PhysicsPairKey&) = default;
};

/// The deepest point of one pair's contact in the step. Small, as every touching pair has one
/// each step: where and how it touches is read from Bullet's point only for a pair that begins.
struct PhysicsContact {
    PhysicsPairKey key;
    PhysicsWorld::Shape* a = nullptr;
    PhysicsWorld::Shape* b = nullptr;
    float distance = 0;
    bool swapped = false;                   ///< a is Bullet's body 1
    const btManifoldPoint* point = nullptr; ///< valid until the next step
};

/// A contact that began, held by reference so that handlers may destroy anything.
struct PhysicsEnter {
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    bool trigger = false;
    Vec3 point{0};
    Vec3 normalOnB{0};
    Vec3 velocityA{0}, velocityB{0}; ///< of each side at the point, before the step
    float distance = 0;
};

/// The contacts of the world's steps: which pairs of colliders touch after each step, and the
/// enter events of the pairs that began, sent after the step in collider order.
class PhysicsContacts {
public:
    explicit PhysicsContacts(PhysicsWorld::State& state) : m_state(state) {}

    /// Inside the step, after the solver: the pairs touching now, and those that began.
    void Collect();
    /// After the step: OnTriggerEnter or OnCollisionEnter for each contact that began, to the
    /// components on both sides still in the world.
    void Send();
    /// A collider left the world: back later, its contacts begin afresh.
    void Forget(uint64_t contactOrder);

private:
    void GatherPoints();
    void FindBegun();
    void Begin(const PhysicsContact& c);
    void SendEnter(const PhysicsEnter& e);
    /// Still in the world to be told.
    static bool Live(const Ref<Collider>& ref);
    /// Every component on the collider's object, and on its body's object when that is another.
    template <class Call>
    void SendTo(const Ref<Collider>& self, const Ref<Rigidbody>& body, const Ref<Collider>& other,
                Call&& call);

    PhysicsWorld::State& m_state;
    std::vector<PhysicsContact> m_contacts; ///< this step's, sorted by key
    std::vector<PhysicsPairKey> m_touching; ///< pairs in contact after the last step, sorted
    std::vector<PhysicsPairKey> m_nextTouching;
    std::vector<PhysicsEnter> m_enters;      ///< to send after the step
    std::vector<Ref<Component>> m_receivers; ///< scratch for one send
};
