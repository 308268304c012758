/*
 * Shared parts for the physics tests: a listener that logs enter events as text, a mover that runs
 * back and forth on the physics tick, and helpers that build boxes and bodies.
 */
#pragma once

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

#include <string>
#include <vector>

/// Writes "receiver:trigger:other" and "receiver:collision:other" (object names) into a shared list.
class ContactLog : public Component {
public:
    // Not owned; the list must live as long as events can arrive. Null means nothing is written.
    std::vector<std::string>* m_out = nullptr;
    // A copy, so it can be read after the run; it holds the latest collision only.
    Collision m_lastCollision;

    void OnTriggerEnter(Collider& other) override { Add("trigger", other.GetSceneObject().Name()); }
    void OnCollisionEnter(const Collision& collision) override {
        m_lastCollision = collision;
        Add("collision", collision.object->Name());
    }
    static void Reflect(TypeBuilder<ContactLog>&) {}

private:
    void Add(const char* kind, const std::string& other) {
        if (m_out) m_out->push_back(GetSceneObject().Name() + ":" + kind + ":" + other);
    }
};

/// Shuttles its kinematic body between two points, there and back each `m_legTime` seconds, by
/// MovePosition or by writing its transform.
class Shuttle : public Component {
public:
    Vec3 m_from{-5, 0, 0};
    Vec3 m_to{5, 0, 0};
    float m_legTime = 1; ///< seconds
    bool m_byTransform = false;

    void FixedUpdate() override {
        m_time += Time::FixedDeltaTime();
        float leg = m_time / m_legTime;
        // Even legs run from 0 to 1, odd ones back: at 1.2 s with a leg of 1 s, t = 1 - 0.2 = 0.8,
        // which is x = 3 on the default path.
        float t =
            static_cast<int>(leg) % 2 == 0 ? leg - static_cast<int>(leg) : 1 - (leg - static_cast<int>(leg));
        Vec3 p = Math::Lerp(m_from, m_to, t);
        if (m_byTransform) {
            GetTransform().SetPosition(p);
        } else {
            GetComponent<Rigidbody>()->MovePosition(p);
        }
    }
    static void Reflect(TypeBuilder<Shuttle>&) {}

private:
    float m_time = 0;
};

inline SceneObject* MakeBox(Scene& scene, const std::string& name, const Vec3& position,
                            const Vec3& size = Vec3(1), bool trigger = false, Transform* parent = nullptr) {
    SceneObject* o = scene.CreateObject(name, parent);
    // Set after parenting and in world space, so a child's position is not relative to its parent.
    o->GetTransform().SetPosition(position);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    return o;
}

inline Rigidbody* MakeBody(SceneObject* o, bool kinematic, bool gravity = true) {
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetKinematic(kinematic);
    rb->SetUseGravity(gravity);
    return rb;
}

inline ContactLog* Listen(SceneObject* o, std::vector<std::string>& out) {
    auto* log = o->AddComponent<ContactLog>();
    // Several objects may share one list, which keeps their events in the order sent.
    log->m_out = &out;
    return log;
}
