#include "game/CarRunPrediction.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/QuaternionRotate.h"
#include "actors/Rotate.h"
#include "actors/Rotator.h"
#include "car/Hero.h"
#include "car/Parabola3D.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>

bool CarRunPrediction::IsMoving(const Collider& collider) {
    const Rigidbody* body = collider.AttachedRigidbody();
    if (!body) return false;
    if (!body->IsKinematic()) return true;
    const SceneObject& o = collider.GetSceneObject();
    return o.GetComponentInParent<MoveBetweenPoints>() || o.GetComponentInParent<QuaternionRotate>() ||
           o.GetComponentInParent<Rotator>() || o.GetComponentInParent<Rotate>();
}

CarRunPrediction::Meet CarRunPrediction::Classify(const Collider& collider, const Hero& car) {
    // Only trigger contacts crash the car; a solid wall just throws debris.
    if (!collider.IsTrigger()) return Meet::Nothing;
    const SceneObject& object = collider.GetSceneObject();
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        if (o == &car.GetSceneObject()) return Meet::Nothing;
    }
    const std::string& tag = object.Tag();
    if (tag == "Tramplin") return Meet::Ramp;
    if (Hero::IsPassThrough(tag) || IsMoving(collider)) return Meet::Nothing;
    return Meet::Crash;
}

void CarRunPrediction::Predict(PhysicsWorld& world, const Parabola3D& arc, const Hero& car,
                               const Vec3& finish) {
    m_steps.clear();
    m_firstCrash = -1;
    m_halfExtents = Vec3(0);
    const auto* box = car.GetComponent<BoxCollider>();
    const Transform& t = car.GetTransform();
    ColliderGeometry shape;
    std::string why;
    if (!box || !box->Geometry(glm::abs(t.LossyScale()), shape, why)) return;
    m_halfExtents = shape.halfExtents;
    const Vec3 centre = box->Center() * t.LossyScale();
    const float dt = Time::FixedDeltaTime();
    const float advance = dt * Hero::kDriveSpeed;
    const float duration = arc.Length;
    if (!(advance > 0)) return;
    // As a flight of one arc at speed 1: clamped at both ends.
    auto at = [&arc, duration](float time) {
        return arc.GetPositionAtLength(duration > 0 ? std::clamp(time / duration, 0.0f, 1.0f) * duration
                                                    : 0.0f);
    };

    // As the car's physics tick: the stop test, the turn towards the point ahead, the move along
    // the clock, the hop; then the physics step meets what the new pose touches.
    Vec3 pos = t.Position();
    const float baseY = pos.y;
    Quat rot = t.Rotation();
    const Vec3 first = at(Hero::kLookAhead);
    if (glm::distance(first, pos) > 1e-5f) rot = Math::LookRotation(first - pos);
    float clock = 0, jumpTimer = 0;
    bool jumping = false, onRamp = false;
    const int ticks = static_cast<int>(std::ceil(duration / advance)) + 1;
    for (int n = 0; n < ticks; ++n) {
        if (glm::distance(pos, finish) < Hero::kStopDistance) break;
        Quat next = rot;
        const Vec3 ahead = at(clock + Hero::kLookAhead);
        if (glm::distance(ahead, pos) > 1e-5f) next = Math::LookRotation(ahead - pos);
        clock += advance;
        Vec3 p = at(clock + Hero::kClockLead);
        const bool hop = jumping;
        if (jumping) {
            // The hop's timer runs on over every ramp of the stage, as the car's does.
            jumpTimer += dt;
            p.y = baseY + Hero::HopHeight(jumpTimer);
            const Vec3 e = Math::ToEuler(next);
            jumping = jumpTimer < Hero::kHopTime;
            next = Math::Euler(jumping ? Hero::kHopPitch : 0.0f, e.y, e.z);
        }
        // Only triggers crash the car or make it hop.
        world.BoxSweep(shape.halfExtents, pos + rot * centre, rot, p + next * centre, next, m_hits,
                       Layers::kAll, QueryTriggers::Only);
        bool crash = false, ramp = false;
        for (const RaycastHit& hit : m_hits) {
            const Meet meet = hit.collider ? Classify(*hit.collider, car) : Meet::Nothing;
            crash = crash || meet == Meet::Crash;
            ramp = ramp || meet == Meet::Ramp;
        }
        // A ramp's contact begins once; the hop starts on the next tick.
        if (ramp && !onRamp) jumping = true;
        onRamp = ramp;
        m_steps.push_back({pos, p, hop, crash});
        if (crash && m_firstCrash < 0) m_firstCrash = static_cast<int>(m_steps.size()) - 1;
        pos = p;
        rot = next;
        // Past the arc's end the car rests on its last marker.
        if (clock + Hero::kClockLead >= duration) break;
    }
}
