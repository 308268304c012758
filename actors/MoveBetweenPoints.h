#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/physics/Rigidbody.h"

#include <memory>
#include <optional>
#include <vector>

class MoveTrigger;
class Prefab;

/// Drives one rigid body along a list of points, one segment per segment time, in one of five
/// loop modes. Hit sensors crash it: it drops the route and falls with its alarm light on.
class MoveBetweenPoints : public Component {
public:
    enum class Loop { None = 0, PingPong = 1, Circle = 2, Repeat = 3, PingPongByStep = 4 };

    Ref<Rigidbody> m_movedRigidbody;
    bool m_isUseRandomCar = false;
    /// Car templates a Repeat route respawns as; each carries RandomMovedCar and MoveTrigger.
    std::vector<std::shared_ptr<const Prefab>> m_movedRandomRigidbogy;
    std::vector<Ref<SceneObject>> m_movePoints;
    std::vector<float> m_movePointsTime; ///< seconds; empty or one per point
    std::vector<Ref<MoveTrigger>> m_moveTriggers;
    Loop LoopMode = Loop::None;
    bool m_isWorking = true;
    bool m_lookAtPoint = false;
    float m_rotationSpeed = 2; ///< the body turns at most this × 100 degrees per second
    int m_startPoint = 0;
    float m_offset = 0; ///< 0 at m_currentPoint, 1 at m_targetPos
    std::vector<Vec3> m_movePositions;
    Vec3 m_targetPos{0};
    Vec3 m_currentPoint{0};
    std::optional<Quat> targetRot;
    bool isCrashed = false;
    int m_targetPoint = 1;
    bool m_moveForward = true;
    float m_moveTime = 5; ///< seconds
    bool m_useRandom = false;
    float m_minTime = 3;
    float m_maxTime = 6;
    float m_currentMoveTime = 0; ///< seconds
    Ref<SceneObject> m_disabledOnRepeat;
    Ref<SceneObject> m_alarmLight;
    std::vector<Ref<SceneObject>> m_nightObjects;

    void SetTime(int index);
    void NextPoint(bool isBackwardRotation);
    void PreviousPoint(bool isBackwardRotation);
    void ToFirstPoint(bool resetDirection);
    void FromFirstPoint();
    Quat SwitchRotation(const Vec3& targetPos, bool isBackwardRotation);
    void Crash();
    void StartAlarm();
    void DisableObj();
    void EnableObj();

    void Start() override;
    void FixedUpdate() override;
    static void Reflect(TypeBuilder<MoveBetweenPoints>& t);

private:
    int PointCount() const { return static_cast<int>(m_movePositions.size()); }
    Vec3 PointPosition(int index) const;
    /// Adds (or with a negative sign takes away) one physics step of the segment's progress.
    void Advance(float sign);
    void TickPingPong(bool byStep);
    void Place();
};
