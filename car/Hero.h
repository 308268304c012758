#pragma once

#include "car/ParabolaController.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"

#include <string>

/// The player's car: waits at its stage's start, drives the aimed arc at 40 length units per
/// second of physics time after a short wait, and stops on its finish point. A crash ends its
/// stage.
class Hero : public Component {
public:
    Ref<ParabolaController> parabola;
    float lerpTime = 0; ///< the car's clock on its flight, in length units
    float speed = 10;   ///< clock rate: 40 while driving, 0 once stopped
    bool m_isOnTrajectory = false;
    bool m_isActive = false;
    bool m_isCrashed = false;
    bool m_isReady = false;
    float m_shotAngleFactor = 0;
    bool isCarStop = false;
    Vec3 m_lastPos{0};
    Vec3 m_moveVector{0}; ///< displacement during the last physics tick
    Vec3 m_startPos{0};
    Vec3 m_finishPos{0};
    Ref<Rigidbody> m_rigidbody;
    float m_shotWaitTime = 0.1f; ///< seconds between Shot and the start of the drive
    float m_posY = 0;
    bool m_isLastPart = false;
    bool m_isTramplin = false;
    Ref<Transform> m_finishPoint;

    void SetCarMovePos(const Vec3& startPos, const Vec3& finishPos);
    void SetReady(bool isReady);
    /// Ignored while the car is driving or after it drove.
    void Shot(float shotAngle, bool isLastPart, bool isTramplin);
    void StartCarMove();
    void FinishParkingFx(bool isLastPart);
    bool IsCarCrashed() const { return m_isCrashed; }
    /// Only a driving car that has not begun its stop crashes.
    void Crash(const Vec3& collidePoint, const std::string& objTag);
    void Stop(Transform* finishPont, bool isDrift);

    void Awake() override;
    void FixedUpdate() override;
    static void Reflect(TypeBuilder<Hero>& t);
};
