/*
 * Drives a car along a flight path from launch to parking or crash. Shot plays the launch and
 * schedules StartCarMove, which puts the car on the path. From then on FixedUpdate advances a path
 * clock, places and leans the car, and calls RotateHeroOnStop and Stop as the finish point nears.
 * Trigger hits lead to Crash, which takes the car off the path and leaves its body to the physics,
 * while solid contacts scatter debris. The state flags decide which steps run, so the order in
 * which they change matters.
 */
#include "car/Hero.h"

#include "car/CameraShake.h"
#include "car/LevelInPlay.h"
#include "car/SkinChange.h"
#include "car/StreetCarColor.h"
#include "effects/EffectProc.h"
#include "effects/FxMoveTo.h"
#include "effects/FxRotateQ.h"
#include "effects/HitStop.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/render/Animator.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"
#include "services/SoundsMan.h"
#include "services/Vibro.h"

#include <cmath>

REGISTER_TYPE(Hero);

// The method names registered here are the strings Invoke and CancelInvoke use below; rename both
// together.
void Hero::Reflect(TypeBuilder<Hero>& t) {
    t.Field("m_car", &Hero::m_car)
        .Field("m_carSkin", &Hero::m_carSkin)
        .Field("m_startTrailsL", &Hero::m_startTrailsL)
        .Field("m_startTrailsR", &Hero::m_startTrailsR)
        .Field("m_turnTrailsL", &Hero::m_turnTrailsL)
        .OldField("m_trurnTrailsL", "m_turnTrailsL")
        .Field("m_turnTrailsR", &Hero::m_turnTrailsR)
        .OldField("m_trurnTrailsR", "m_turnTrailsR")
        .Field("m_driftParticles", &Hero::m_driftParticles)
        .Field("m_shotWaitTime", &Hero::m_shotWaitTime)
        .Field("m_cube", &Hero::m_cube)
        .Method("StartCarMove", &Hero::StartCarMove)
        .Method("DetachStartTrails", &Hero::DetachStartTrails)
        .Method("EnableTurnTrails", &Hero::EnableTurnTrails)
        .Method("DetachTurnTrails", &Hero::DetachTurnTrails)
        .Method("RotateHeroOnFinish", &Hero::RotateHeroOnFinish);
}

namespace {
void SetActive(const Ref<SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}
} // namespace

void Hero::Awake() {
    parabola = GetSceneObject().AddComponent<ParabolaController>();
    m_rigidbody = GetComponent<Rigidbody>();
    if (m_rigidbody) {
        m_rigidbody->SetKinematic(true);
        // The driving car is kinematic: without this a building's solid wall would not tell it
        // of the hit, and no debris would fly.
        m_rigidbody->SetContactsWithStatics(true);
    }
    m_isOnTrajectory = false;
    m_isActive = false;
    m_isCrashed = false;
    m_isReady = false;
    if (m_carSkin) {
        m_carSkin->Init();
        if (SkinHero* skin = m_carSkin->m_car.Get()) {
            m_animator = skin->GetSceneObject().GetComponentInChildren<Animator>(true);
            skin->StopLight(false);
            skin->SetParticle(true);
        }
    }
    SetActive(m_startTrailsL, false);
    SetActive(m_startTrailsR, false);
    SetActive(m_turnTrailsL, false);
    SetActive(m_turnTrailsR, false);
    SetActive(m_driftParticles, false);
    proc = EffectProc::GetProc(&GetSceneObject());
    // Seeds the travel measurement, so the first FixedUpdate sees only the movement since Awake.
    m_lastPos = GetTransform().Position();
}

// The new parent for detached trails and for debris, which must not ride along with the car.
// Without a level root the car's own parent serves.
Transform* Hero::LevelTransform() const {
    if (Transform* level = LevelInPlay::root.Get()) return level;
    return GetTransform().Parent();
}

void Hero::SetCarMovePos(const Vec3& startPos, const Vec3& finishPos) {
    m_startPos = startPos;
    m_finishPos = finishPos;
}

// FixedUpdate moves the car only while this flag is set. It is stored even when there is no skin
// car; the animator then stays as it was.
void Hero::SetReady(bool isReady) {
    m_isReady = isReady;
    if (!m_carSkin || !m_carSkin->m_car) return;
    m_carSkin->m_car->StopLight(isReady);
    m_animator = m_carSkin->m_car->GetSceneObject().GetComponentInChildren<Animator>(true);
}

void Hero::SetSkin(Animator* animator) {
    m_animator = animator;
}

void Hero::Shot(float shotAngle, bool isLastPart, bool isTramplin) {
    if (m_isOnTrajectory) return;
    m_isLastPart = isLastPart;
    m_isTramplin = isTramplin;
    // The sign tells the side of the bend and the size its sharpness; lean, steering yaw and trail
    // strength all scale with it.
    m_shotAngleFactor = shotAngle;
    if (m_carSkin && m_carSkin->m_car) m_carSkin->m_car->StopLight(false);
    if (m_animator) m_animator->Play("car_start");
    SoundsMan::Play("car_start");
    Invoke("StartCarMove", m_shotWaitTime);
    // The height a hop is added to, taken while the car still stands at its launch place.
    m_posY = GetTransform().Position().y;
}

void Hero::StartCarMove() {
    m_isOnTrajectory = true;
    lerpTime = 0;
    speed = kDriveSpeed;
    isCarStop = false;
    SetActive(m_startTrailsL, true);
    SetActive(m_startTrailsR, true);
    Invoke("DetachStartTrails", 0.1f);
    // In a sharp bend the turn trails ride with the car from 0.2 s to 0.5 s after launch, unless a
    // crash or a hop detaches them sooner.
    Invoke("EnableTurnTrails", 0.2f);
    Invoke("DetachTurnTrails", 0.5f);
}

void Hero::DetachStartTrails() {
    Transform* level = LevelTransform();
    if (m_startTrailsL) m_startTrailsL->GetTransform().SetParent(level, true);
    if (m_startTrailsR) m_startTrailsR->GetTransform().SetParent(level, true);
}

// Can run several times in one drive: from the timer, from a crash and on each step of a hop.
void Hero::DetachTurnTrails() {
    Transform* level = LevelTransform();
    if (m_turnTrailsL) m_turnTrailsL->GetTransform().SetParent(level, true);
    if (m_turnTrailsR) m_turnTrailsR->GetTransform().SetParent(level, true);
}

// Works on its own copy and scales only the second alpha key; a gradient with fewer than two keys
// comes back unchanged.
Gradient Hero::GetAlphaKeys(Gradient gradient, float k) {
    std::vector<GradientAlphaKey> keys = gradient.AlphaKeys();
    if (keys.size() < 2) return gradient;
    keys[1].alpha *= k;
    gradient.SetAlphaKeys(std::move(keys));
    return gradient;
}

void Hero::EnableTurnTrails() {
    const float a = std::fabs(m_shotAngleFactor);
    if (a <= kSharpBend) return;
    // A positive factor shows the left trail, a negative one the right.
    const Ref<SceneObject>& trail = m_shotAngleFactor > 0 ? m_turnTrailsL : m_turnTrailsR;
    if (!trail) return;
    trail->SetActive(true);
    if (TrailRenderer* renderer = trail->GetComponent<TrailRenderer>())
        renderer->SetColorGradient(GetAlphaKeys(renderer->ColorGradient(), 3 * a));
}

void Hero::DriftFx() {
    // FixedUpdate calls this on every step late in a sharp bend; the flag lets the sound start
    // once.
    if (m_isDrifted) return;
    m_isDrifted = true;
    SoundsMan::Play("car_stop");
    SetActive(m_driftParticles, true);
}

void Hero::RotateHeroOnStop(float time, bool useFinishRotate) {
    // Both the approach in FixedUpdate and Stop can ask for this turn; the first one wins.
    if (m_isStoped) return;
    m_isStoped = true;
    SoundsMan::Play("car_stop");
    if (!m_isTramplin) SetActive(m_driftParticles, true);
    Transform& body = GetTransform();
    Quat target;
    if (useFinishRotate && m_finishPoint) {
        const Vec3 e = m_finishPoint->EulerAngles();
        target = Math::Euler(0, e.y, e.z);
        if (m_car) {
            Transform& model = m_car->GetTransform();
            // The model turns back to its neutral pose inside the body, undoing the yaw and lean
            // FixedUpdate gave it.
            EffectProc::GetProc(m_car.Get())
                ->AddEffect(
                    std::make_unique<FxRotateQ>(model.LocalRotation(), Math::Identity(), true, time, true));
        }
    } else {
        const Vec3 e = body.EulerAngles();
        // Keeps heading and roll but levels the pitch: angles of (12, 90, 0) become (0, 90, 0).
        target = Math::Euler(0, e.y, e.z);
    }
    if (proc) proc->AddEffect(std::make_unique<FxRotateQ>(body.Rotation(), target, false, time, true));
}

void Hero::Stop(Transform* finishPoint, bool isDrift) {
    // FixedUpdate calls this on every step within stopping distance, so repeats must do nothing,
    // and a crashed car must not be pulled to the finish.
    if (isCarStop || m_isCrashed) return;
    isCarStop = true;
    if (m_animator) m_animator->Play("Stop");
    if (m_carSkin && m_carSkin->m_car) m_carSkin->m_car->StopLight(true);
    speed = 0;
    Vec3 p = finishPoint ? finishPoint->Position() : GetTransform().Position();
    const float t = isDrift ? 0.4f : 0.2f;
    // On the last part the car keeps its own heading, settles 0.4 lower and gets no later turn to
    // the finish rotation.
    if (m_isLastPart) {
        RotateHeroOnStop(t, false);
        p.y -= 0.4f;
    }
    if (proc) proc->AddEffect(std::make_unique<FxMoveTo>(p, false, t, true));
    if (!LevelInPlay::isGameOver && !m_isLastPart) Invoke("RotateHeroOnFinish", 1.5f);
}

void Hero::RotateHeroOnFinish() {
    if (!proc || !m_finishPoint) return;
    // Takes the finish point's full rotation, pitch included, where RotateHeroOnStop levels the
    // pitch.
    proc->AddEffect(
        std::make_unique<FxRotateQ>(GetTransform().Rotation(), m_finishPoint->Rotation(), false, 0.5f, true));
}

void Hero::FinishParkingFx(bool isLastPart) {
    if (m_carSkin) m_carSkin->FinishParkingFx(isLastPart);
}

float Hero::HopHeight(float jumpTimer) {
    // Half a sine wave: the height reaches 4 at about 0.18 s and is back at 0 at about 0.37 s.
    return Math::Lerp(0.0f, 4.0f, std::sin(jumpTimer / 0.11666667f));
}

bool Hero::IsPassThrough(const std::string& tag) {
    return tag == "NoCollide" || tag == "ParkingZone" || tag == "EffectTrigger" || tag == "Tramplin";
}

void Hero::OnTriggerEnter(Collider& other) {
    SceneObject& x = other.GetSceneObject();
    const std::string& tag = x.Tag();
    if (!IsPassThrough(tag) && !m_isCrashed) {
        Crash(x.GetTransform().Position(), tag);
        // Crash ignores a car that is off the path or stopped, so the object is noted only if the
        // crash really happened.
        if (m_isCrashed) m_crashedOn = &x;
    }
    if (tag == "Tramplin") {
        isjump = true;
        SoundsMan::Play("car_jump");
    }
    // A car standing in a zone before launch, or sliding into one after a crash, raises nothing.
    if (tag == "ParkingZone" && m_isOnTrajectory) ParkingEntered.Raise(*this);
}

void Hero::OnCollisionEnter(const Collision& collision) {
    if (!collision.object || IsPassThrough(collision.object->Tag())) return;
    // A contact only makes debris; the crash itself comes from OnTriggerEnter.
    CarDamage(*collision.object, m_moveVector);
}

void Hero::Crash(const Vec3&, const std::string& objTag) {
    if (!m_isOnTrajectory || isCarStop) return;
    Vibro::Light();
    // Queued moves and turns would go on steering the car against the physics.
    if (proc) proc->ClearEffects();
    // Listeners run while m_isOnTrajectory is still true and m_isCrashed still false.
    Crashed.Raise(*this);
    if (m_carSkin && m_carSkin->m_car) m_carSkin->m_car->StartAlarm();
    DetachTurnTrails();
    m_isOnTrajectory = false;
    m_isActive = false;
    if (m_rigidbody) m_rigidbody->SetKinematic(false);
    m_isCrashed = true;

    // The push for everything but a hole, along fixed world axes whatever the direction of travel;
    // props and buildings change only the sound.
    Vec3 v(10, 10, 10);
    const char* sound = "car_crash_car";
    if (objTag == "Prop" || objTag == "Building") {
        sound = "car_crash";
    } else if (objTag == "Hole") {
        // A car that has not moved yet has no direction of travel: it only gets the lift.
        const float len = glm::length(m_moveVector);
        const Vec3 dir = len > 1e-6f ? m_moveVector / len : Vec3(0);
        // A car heading along +z falls in with (1, 1, 26).
        v = dir * 25.0f + Vec3(1, 1, 1);
        sound = "car_crash_hole";
    }
    SoundsMan::Play(sound);

    // The two signs are drawn separately, giving four ways to tumble.
    const float s1 = Random::Value() > 0.5f ? -1.0f : 1.0f;
    const float s2 = Random::Value() > 0.5f ? -1.0f : 1.0f;
    Transform& body = GetTransform();
    const Vec3 w = body.Up() * 800.0f * s1 + body.Forward() * 800.0f * s2;
    if (m_rigidbody) {
        m_rigidbody->SetVelocity(v);
        m_rigidbody->SetAngularVelocity(w);
    }
    if (m_car) {
        EffectProc* model = EffectProc::GetProc(m_car.Get());
        model->ClearEffects();
        model->AddEffect(std::make_unique<FxRotateQ>(m_car->GetTransform().LocalRotation(), Math::Identity(),
                                                     true, 0.5f, true));
    }
    // RotateHeroOnFinish does not check for a crash, so a turn still pending from an earlier stop
    // would rotate the tumbling car.
    CancelInvoke("RotateHeroOnFinish");
    // The hit lands: the world stands still for a blink while the view shakes.
    if (HitStop* stop = HitStop::Instance()) stop->Begin();
    if (CameraShake* shake = CameraShake::Instance()) shake->Shake();
}

Color Hero::GetCollidedColor(const SceneObject& obj, const Color& carColor) const {
    // Looks up the parents too, as the collider may sit below the object that holds the colour.
    // Anything without one lends the debris the player's colour.
    if (const StreetCarColor* c = obj.GetComponentInParent<StreetCarColor>()) return c->m_color;
    return carColor;
}

void Hero::CarDamage(SceneObject& obj, const Vec3& moveVector) {
    if (isCollided) return;
    // Set before the m_cube check, so the first contact uses up the one burst even when there is
    // no piece to spawn.
    isCollided = true;
    if (!m_cube) return;
    const Vec3 p = obj.GetTransform().Position();
    const Color carColor = m_carSkin ? m_carSkin->GetCarColor() : Color::White();
    const Color otherColor = GetCollidedColor(obj, carColor);
    Transform* level = LevelTransform();
    for (int i = 0; i < 12; ++i) {
        // Drawn in separate statements because C++ leaves the evaluation order of function
        // arguments open; the same random sequence then gives the same offsets.
        const float rx = Random::Range(-1.0f, 1.0f);
        const float ry = Random::Range(-1.0f, 1.0f);
        const float rz = Random::Range(-1.0f, 1.0f);
        const Vec3 r(rx, ry, rz);
        // Starts 1.2 above the hit object and three steps back along the travel, within 1 on each
        // axis: a move of 0.5 along z shifts the centre by -1.5.
        const Vec3 spawn = p + Vec3(0, 1.2f, 0) - moveVector * 3.0f + r;
        SceneObject* piece = Instantiate(*m_cube, spawn, Math::Identity(), level);
        if (!piece) continue;
        piece->SetActive(true);
        // Gives sizes from 0.032 to 0.16.
        piece->GetTransform().SetLocalScale(Vec3(1) * Random::Range(0.2f, 1.0f) * 0.16f);
        if (Rigidbody* body = piece->GetComponent<Rigidbody>()) body->SetVelocity(moveVector * 2.0f + r);
        // Four pieces each: 0 to 3 in the car's colour, 4 to 7 in the other's, 8 to 11 white.
        const Color c = i < 4 ? carColor : i < 8 ? otherColor : Color::White();
        if (Renderer* renderer = piece->GetComponentInChildren<Renderer>(true))
            renderer->GetMaterial().SetMainColor(c);
    }
}

void Hero::FixedUpdate() {
    Transform& t = GetTransform();
    const Vec3 position = t.Position();
    // The distance covered in one fixed step, not a speed per second; Crash and CarDamage take
    // their direction from it.
    m_moveVector = position - m_lastPos;
    m_lastPos = position;

    // A stage whose start and end coincide has no run to lean along.
    const float run = glm::distance(m_finishPos, m_startPos);
    const float r = run > 1e-6f ? glm::distance(position, m_startPos) / run : 0.0f;
    // Strongest halfway: r = 0.5 gives 40 degrees and r = 0.25 gives 15, before the bend factor
    // scales it.
    const float lean = Math::Lerp(50.0f, 0.0f, Math::Clamp01(2 * std::fabs(0.5f - r)) + 0.2f);

    // Without a finish point the distance is infinite, so neither the stop nor the approach turn
    // starts.
    const float d = m_finishPoint ? glm::distance(position, m_finishPoint->Position()) : INFINITY;
    ParabolaController* flight = parabola.Get();
    if (flight) flight->RefreshTransforms(1);
    if (!m_isOnTrajectory) lerpTime = 0;
    if (m_isCrashed && m_rigidbody) m_rigidbody->AddForce(Vec3(0, -350, 0));
    const float a = std::fabs(m_shotAngleFactor);
    const bool sharp = a > kSharpBend;
    if (d < kStopDistance) Stop(m_finishPoint.Get(), sharp);
    // A crashed car tumbles freely: nothing below may turn it, even if the stage still marks it active.
    if (m_isCrashed) return;
    // A sharp bend needs more room to straighten, so its turn starts at 10 instead of 6. The last
    // part is left to Stop, which levels the car without the finish heading.
    if (d < (sharp ? 10.0f : 6.0f) && !m_isLastPart) RotateHeroOnStop(0.5f, true);

    if (m_isActive && !isCarStop && flight) {
        // Does not ask for a launch: with the clock held at 0, an active waiting car already
        // points down its path.
        const Vec3 ahead = flight->GetPositionAtTime(lerpTime + kLookAhead);
        // Two points that coincide give no direction to look in.
        if (glm::distance(ahead, t.Position()) > 1e-5f) t.LookAt(ahead);
        if (sharp && !m_isTramplin && m_car) {
            Transform& model = m_car->GetTransform();
            const Vec3 e = model.LocalEulerAngles();
            // The yaw grows with the path clock: a factor of 0.5 at lerpTime 2.6 gives 10 degrees.
            // The z angle is kept, as the lean is written further down.
            model.SetLocalEulerAngles(Vec3(e.x, lerpTime * (m_shotAngleFactor * 10 / 1.3f), e.z));
            if (lerpTime > 4) DriftFx();
        }
    }
    if (!m_isOnTrajectory || isCarStop || !m_isReady || !flight) return;

    const float dt = Time::FixedDeltaTime();
    // The clock runs in path time, real seconds times speed, so speed alone sets how fast the path
    // is covered.
    lerpTime += dt * speed;
    t.SetPosition(flight->GetPositionAtTime(lerpTime + kClockLead));
    if (m_car) {
        Transform& model = m_car->GetTransform();
        const Vec3 e = model.LocalEulerAngles();
        model.SetLocalEulerAngles(Vec3(e.x, e.y, lean * m_shotAngleFactor));
    }
    if (isjump) {
        DetachTurnTrails();
        jumpTimer += dt;
        Vec3 p = t.Position();
        // Replaces the height the path just gave, so this must follow the SetPosition above; x and
        // z still come from the path.
        p.y = m_posY + HopHeight(jumpTimer);
        t.SetPosition(p);
        const Vec3 e = t.EulerAngles();
        if (jumpTimer < kHopTime) {
            // Set again on each step, because LookAt above turns an active car anew.
            t.SetEulerAngles(Vec3(kHopPitch, e.y, e.z));
        } else {
            isjump = false;
            t.SetEulerAngles(Vec3(0, e.y, e.z));
            Vibro::Light();
        }
    }
}
