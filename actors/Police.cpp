/*
 * Drives a police car along a parabola and parks it at the third way point. Awake prepares the
 * parts and LateStart puts the car on the arc; StartCar then plays the start and, after a delay,
 * StartCarMove lets FixedUpdate advance lerpTime. Near the finish, Stop ends the drive and leaves
 * the last stretch to effects. The flags isReady, m_isOnTrajectory and isCarStop gate these
 * phases.
 */
#include "actors/Police.h"

#include "car/ParabolaController.h"
#include "effects/EffectProc.h"
#include "effects/FxMoveTo.h"
#include "effects/FxRotateQ.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/Renderer.h"
#include "services/SoundsMan.h"

#include <glm/geometric.hpp>

REGISTER_TYPE(Police);

void Police::Reflect(TypeBuilder<Police>& t) {
    t.Field("m_parabola", &Police::m_parabola)
        .Field("m_wayPoints", &Police::m_wayPoints)
        .Field("m_car", &Police::m_car)
        .Field("m_animator", &Police::m_animator)
        .Field("m_upLightL", &Police::m_upLightL)
        .Field("m_upLightR", &Police::m_upLightR)
        .Field("m_brakeLight", &Police::m_brakeLight)
        .Field("m_shotWaitTime", &Police::m_shotWaitTime)
        .Method("StartCar", &Police::StartCar)
        .Method("StartCarMove", &Police::StartCarMove)
        .Method("LateStart", &Police::LateStart)
        .Method("SwitchLight", &Police::SwitchLight);
}

namespace {
void SetActive(const Ref<SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}
} // namespace

void Police::Awake() {
    if (!m_parabola) m_parabola = GetComponent<ParabolaController>();
    if (!m_parabola) m_parabola = GetSceneObject().AddComponent<ParabolaController>();
    for (auto& marker : m_wayPoints) {
        if (!marker) continue;
        // The markers go on serving as positions; just their drawing is turned off.
        if (auto* renderer = marker->GetComponent<Renderer>()) renderer->SetEnabled(false);
    }
    if (!m_wayPoints.empty() && m_wayPoints[0] && m_wayPoints[0]->Parent())
        m_parabola->ParabolaRoot = m_wayPoints[0]->Parent();
    m_rigidbody = m_car ? m_car->GetComponent<Rigidbody>() : nullptr;
    // The car is placed by writing its transform, so physics must not move it as well.
    if (m_rigidbody) m_rigidbody->SetKinematic(true);
    m_isOnTrajectory = false;
    SetActive(m_upLightL, false);
    SetActive(m_upLightR, false);
    SetActive(m_brakeLight, false);
    Invoke("LateStart", 0.2f);
}

// Sets the position for the current lerpTime and aims the car at the spot one time unit further
// along the arc.
void Police::PlaceOnArc() {
    if (!m_car || !m_parabola) return;
    Transform& car = m_car->GetTransform();
    car.SetPosition(m_parabola->GetPositionAtTime(lerpTime));
    const Vec3 ahead = m_parabola->GetPositionAtTime(lerpTime + 1);
    // Past the arc's end both points are the same: keep the heading.
    if (glm::distance(ahead, car.Position()) > 1e-4f) car.LookAt(ahead);
}

void Police::LateStart() {
    if (m_parabola && m_parabola->parabolaFly) m_parabola->RefreshTransforms(1);
    PlaceOnArc();
    isReady = true;
}

void Police::StartCar() {
    // Covers both the wait before the drive and the drive itself, so a repeated call cannot stack
    // a second light timer. Stop leaves m_isOnTrajectory set, so a parked car is not started again
    // either.
    if (m_isOnTrajectory || IsInvoking("StartCarMove")) return;
    if (m_animator) m_animator->Play("car_start");
    SoundsMan::Play("car_police");
    Invoke("StartCarMove", m_shotWaitTime);
    InvokeRepeating("SwitchLight", 0.3f, 0.3f);
}

void Police::StartCarMove() {
    lerpTime = 0;
    speed = 40;
    m_isOnTrajectory = true;
    isCarStop = false;
}

// With both lamps off, as Awake leaves them, the left one lights first. Stop does not cancel the
// repeat, so they keep alternating on the parked car.
void Police::SwitchLight() {
    if (m_upLightL && m_upLightL->ActiveSelf()) {
        SetActive(m_upLightL, false);
        SetActive(m_upLightR, true);
    } else {
        SetActive(m_upLightL, true);
        SetActive(m_upLightR, false);
    }
}

void Police::FixedUpdate() {
    if (!isReady) return;
    // With fewer than three way points there is no finish to detect here.
    SceneObject* end = m_wayPoints.size() > 2 ? m_wayPoints[2].Get() : nullptr;
    if (m_car && end &&
        glm::distance(m_car->GetTransform().Position(), end->GetTransform().Position()) < 2.0f)
        Stop(end);
    if (!m_isOnTrajectory || isCarStop) return;
    // At speed 40 and a 0.02 second step, lerpTime grows by 0.8 per step.
    lerpTime += Time::FixedDeltaTime() * speed;
    PlaceOnArc();
}

void Police::Stop(SceneObject* finishPoint) {
    if (isCarStop || !finishPoint) return;
    isCarStop = true;
    // Makes FixedUpdate return at once from now on, so it does not compete with the effects queued
    // below.
    isReady = false;
    SoundsMan::Play("car_finish");
    if (m_animator) m_animator->Play("Stop");
    SetActive(m_brakeLight, true);
    speed = 0;
    if (!m_car) return;
    EffectProc* proc = EffectProc::GetProc(m_car.Get());
    // Anything still queued on the car is dropped first, so that just the final turn and move to
    // the finish remain.
    proc->ClearEffects();
    Transform& to = finishPoint->GetTransform();
    proc->AddEffect(
        std::make_unique<FxRotateQ>(m_car->GetTransform().Rotation(), to.Rotation(), false, 0.2f, true));
    proc->AddEffect(std::make_unique<FxMoveTo>(to.Position(), false, 0.2f, false));
}
