/*
 * Turns the prop once, when a Player-tagged collider first enters its trigger, by an amount taken
 * from the car's move vector and the side it passes on. The turn goes to the rigidbody as angular
 * velocity or, with m_useFx, to three rotation effects on the cached EffectProc. isWorked blocks
 * later entries.
 */
#include "actors/PropsEffects.h"

#include "car/Hero.h"
#include "effects/EffectProc.h"
#include "effects/FxRotate.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "services/SoundsMan.h"

#include <cmath>
#include <glm/geometric.hpp>

REGISTER_TYPE(PropsEffects);

void PropsEffects::Reflect(TypeBuilder<PropsEffects>& t) {
    t.Field("m_effectPower", &PropsEffects::m_effectPower)
        .Field("m_yRotatePower", &PropsEffects::m_yRotatePower)
        .Field("m_dontCollide", &PropsEffects::m_dontCollide)
        .OldField("m_dontCollde", "m_dontCollide")
        .Field("m_useFx", &PropsEffects::m_useFx);
}

void PropsEffects::Awake() {
    proc = EffectProc::GetProc(&GetSceneObject());
}

void PropsEffects::OnTriggerEnter(Collider& other) {
    SceneObject& car = other.GetSceneObject();
    if (!car.CompareTag("Player") || isWorked) return;
    isWorked = true;
    SoundsMan::Play("prop_trigger");
    if (m_dontCollide) GetSceneObject().SetTag("NoCollide");

    const Hero* hero = car.GetComponentInParent<Hero>();
    const Vec3 mv = hero ? hero->m_moveVector : Vec3(0);
    const float len = glm::length(mv);
    // A missing Hero or a near-zero move vector gives w = 0 instead of a division by zero, leaving
    // just the vertical turn.
    const Vec3 w = (len > 1e-6f ? mv / len : Vec3(0)) * m_effectPower;
    const Vec3 d = (car.GetTransform().Position() + 5.0f * mv) - GetTransform().Position();
    float s, k;
    // The larger horizontal component decides which offset gives the side. Moving along +z with
    // m_effectPower 2, w = (0, 0, 2) and k = 1; d.x = -1 makes s = -1, so turn.z = -2.
    if (std::abs(w.x) > std::abs(w.z)) {
        s = Side(d.z);
        k = w.x < 0 ? 1.0f : -1.0f;
    } else {
        s = Side(d.x);
        k = w.z < 0 ? -1.0f : 1.0f;
    }
    const Vec3 turn(k * s * w.x, -k * s * m_yRotatePower, k * s * w.z);

    if (!m_useFx) {
        if (Rigidbody* body = GetComponent<Rigidbody>()) body->SetAngularVelocity(turn);
        return;
    }
    if (!proc) proc = EffectProc::GetProc(&GetSceneObject());
    proc->ClearEffects();
    const Vec3 e = GetTransform().EulerAngles();
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::X, e.x, e.x + turn.x, false, 0.2f, true));
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Y, e.y, e.y + turn.y, false, 0.2f, true));
    proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Z, e.z, e.z + turn.z, false, 0.2f, true));
}
