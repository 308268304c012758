#include "car/Hero.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/Game.h"
#include "services/SoundsMan.h"
#include "services/Vibro.h"

#include <cmath>

REGISTER_TYPE(Hero);

void Hero::Reflect(TypeBuilder<Hero>& t) {
    t.Field("m_shotWaitTime", &Hero::m_shotWaitTime).Method("StartCarMove", &Hero::StartCarMove);
}

void Hero::Awake() {
    parabola = GetSceneObject().AddComponent<ParabolaController>();
    m_rigidbody = GetComponent<Rigidbody>();
    if (m_rigidbody) m_rigidbody->SetKinematic(true);
    m_isOnTrajectory = false;
    m_isActive = false;
    m_isCrashed = false;
    m_isReady = false;
    m_lastPos = GetTransform().Position();
}

void Hero::SetCarMovePos(const Vec3& startPos, const Vec3& finishPos) {
    m_startPos = startPos;
    m_finishPos = finishPos;
}

void Hero::SetReady(bool isReady) {
    m_isReady = isReady;
}

void Hero::Shot(float shotAngle, bool isLastPart, bool isTramplin) {
    if (m_isOnTrajectory) return;
    m_isLastPart = isLastPart;
    m_isTramplin = isTramplin;
    m_shotAngleFactor = shotAngle;
    SoundsMan::Play("car_start");
    Invoke("StartCarMove", m_shotWaitTime);
    m_posY = GetTransform().Position().y;
}

void Hero::StartCarMove() {
    m_isOnTrajectory = true;
    lerpTime = 0;
    speed = 40;
    isCarStop = false;
}

void Hero::FinishParkingFx(bool) {}

void Hero::Crash(const Vec3&, const std::string&) {
    if (!m_isOnTrajectory || isCarStop) return;
    Vibro::Light();
    if (Game* game = Game::Instance()) game->onCrash();
    m_isOnTrajectory = false;
    m_isActive = false;
    if (m_rigidbody) m_rigidbody->SetKinematic(false);
    m_isCrashed = true;
}

void Hero::Stop(Transform*, bool) {
    if (isCarStop || m_isCrashed) return;
    isCarStop = true;
    speed = 0;
}

void Hero::FixedUpdate() {
    Transform& t = GetTransform();
    Vec3 position = t.Position();
    m_moveVector = position - m_lastPos;
    m_lastPos = position;

    float d = m_finishPoint ? glm::distance(position, m_finishPoint->Position()) : INFINITY;
    ParabolaController* flight = parabola.Get();
    if (flight) flight->RefreshTransforms(1);
    if (!m_isOnTrajectory) lerpTime = 0;
    if (m_isCrashed && m_rigidbody) m_rigidbody->AddForce(Vec3(0, -350, 0));
    float a = std::fabs(m_shotAngleFactor);
    if (d < 2) Stop(m_finishPoint.Get(), a > 0.15f);

    if (m_isActive && !isCarStop && flight) {
        Vec3 ahead = flight->GetPositionAtTime(lerpTime + 1);
        if (glm::distance(ahead, position) > 1e-5f) t.LookAt(ahead);
    }
    if (!m_isOnTrajectory || isCarStop || !m_isReady || !flight) return;
    lerpTime += Time::FixedDeltaTime() * speed;
    t.SetPosition(flight->GetPositionAtTime(lerpTime + 0.1f));
}
