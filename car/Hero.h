#pragma once

#include "car/ParabolaController.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Gradient.h"

#include <string>

class EffectProc;
class SkinChange;
class Animator;
class Collider;
struct Collision;

/// The player's car: waits at its stage's start, drives the aimed arc at 40 length units per
/// second of physics time after a short wait, leaning and drifting into the bend and hopping
/// over ramps, and slides onto its finish point. Obstacles crash it; solid hits throw debris.
class Hero : public Component {
public:
    Ref<ParabolaController> parabola;
    Ref<EffectProc> proc;
    Ref<SceneObject> m_car; ///< the model mount; turned for drift and lean
    Ref<SkinChange> m_carSkin;
    Ref<Animator> m_animator; ///< of the current skin model
    Ref<SceneObject> m_startTrailsL;
    Ref<SceneObject> m_startTrailsR;
    Ref<SceneObject> m_turnTrailsL;
    Ref<SceneObject> m_turnTrailsR;
    Ref<SceneObject> m_driftParticles;
    float lerpTime = 0; ///< the car's clock on its flight, in length units
    float speed = 10;   ///< clock rate: 40 while driving, 0 once stopped
    bool m_isOnTrajectory = false;
    bool m_isActive = false;
    bool m_isCrashed = false;
    bool m_isReady = false;
    float m_shotAngleFactor = 0; ///< -1..1: sign is the bend's direction, size its sharpness
    bool isCarStop = false;
    Vec3 m_lastPos{0};
    Vec3 m_moveVector{0}; ///< displacement during the last physics tick
    Vec3 m_startPos{0};
    Vec3 m_finishPos{0};
    Ref<Rigidbody> m_rigidbody;
    float m_shotWaitTime = 0.1f; ///< seconds between Shot and the start of the drive
    float m_posY = 0;            ///< height at Shot; base of ramp hops
    bool m_isLastPart = false;
    bool m_isTramplin = false;
    bool m_isStoped = false;
    bool m_isDrifted = false;
    Ref<Transform> m_finishPoint;
    Ref<SceneObject> m_cube; ///< debris template, kept switched off in the car
    bool isjump = false;
    float jumpTimer = 0; ///< seconds of hopping, summed over every ramp of the stage
    bool isCollided = false;
    Ref<SceneObject> m_crashedOn; ///< what the crash came from, for debug lines and checks

    /// A bend sharper than this drifts and shows a turn trail.
    static constexpr float kSharpBend = 0.15f;
    static constexpr float kDriveSpeed = 40;  ///< length units per second
    static constexpr float kClockLead = 0.1f; ///< the car sits this far ahead of its clock, length units
    static constexpr float kLookAhead = 1;    ///< and faces the point this far ahead of it
    static constexpr float kStopDistance = 2; ///< the stop begins this close to the finish point
    static constexpr float kHopTime = 0.35f;  ///< seconds a ramp hop lasts, nose up
    static constexpr float kHopPitch = -30;   ///< degrees about x while hopping

    /// Height above the launch height after `jumpTimer` seconds of hopping.
    static float HopHeight(float jumpTimer);
    /// Tags the car drives through without crashing.
    static bool IsPassThrough(const std::string& tag);

    void SetCarMovePos(const Vec3& startPos, const Vec3& finishPos);
    void SetReady(bool isReady);
    /// Ignored while the car is driving or after it drove.
    void Shot(float shotAngle, bool isLastPart, bool isTramplin);
    void StartCarMove();
    void DetachStartTrails();
    void EnableTurnTrails();
    void DetachTurnTrails();
    void DriftFx();
    void RotateHeroOnStop(float time, bool useFinishRotate);
    void Stop(Transform* finishPoint, bool isDrift);
    void RotateHeroOnFinish();
    void FinishParkingFx(bool isLastPart);
    bool IsCarCrashed() const { return m_isCrashed; }
    void SetSkin(Animator* animator);

    /// Only a driving car that has not begun its stop crashes.
    void Crash(const Vec3& collidePoint, const std::string& objTag);
    /// One burst of twelve pieces per car.
    void CarDamage(SceneObject& obj, const Vec3& moveVector);
    Color GetCollidedColor(const SceneObject& obj, const Color& carColor) const;
    /// The gradient with the alpha of its second alpha key multiplied by k; unchanged when it
    /// has fewer than two.
    static Gradient GetAlphaKeys(Gradient gradient, float k);

    /// Raised as a car on its arc crashes, before the crash plays out (the driver ends the attempt).
    static inline Signal<Hero&> Crashed;
    /// Raised as a car on its arc enters a parking zone (the level stops its moving objects).
    static inline Signal<Hero&> ParkingEntered;

    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
    static void Reflect(TypeBuilder<Hero>& t);

private:
    /// Where left-behind trails and debris go: the level, so that they stay on the road.
    Transform* LevelTransform() const;
};
