/*
 * Moves a rigid body by blending between the two ends of the current route segment. In each
 * physics step FixedUpdate checks the sensors, advances m_offset as the loop mode asks, and has
 * Place move and turn the body. When the offset leaves the range 0 to 1, one of the point methods
 * sets up the next segment; m_currentPoint, m_targetPos, m_targetPoint and m_currentMoveTime
 * describe that segment together and must change together. A crash clears m_isWorking and hands
 * the body over to physics.
 */
#include "actors/MoveBetweenPoints.h"

#include "actors/MoveTrigger.h"
#include "actors/RandomMovedCar.h"
#include "car/LevelInPlay.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Prefab.h"

#include <algorithm>

using MoveLoop = MoveBetweenPoints::Loop;
REGISTER_ENUM(MoveLoop, {{"None", 0}, {"PingPong", 1}, {"Circle", 2}, {"Repeat", 3}, {"PingPongByStep", 4}});
REGISTER_TYPE(MoveBetweenPoints);

void MoveBetweenPoints::Reflect(TypeBuilder<MoveBetweenPoints>& t) {
    t.Field("m_movedRigidbody", &MoveBetweenPoints::m_movedRigidbody)
        .OldField("m_movedRigidbogy", "m_movedRigidbody")
        .Field("m_isUseRandomCar", &MoveBetweenPoints::m_isUseRandomCar)
        .Field("m_movedRandomRigidbogy", &MoveBetweenPoints::m_movedRandomRigidbogy)
        .Field("m_movePoints", &MoveBetweenPoints::m_movePoints)
        .Field("m_movePointsTime", &MoveBetweenPoints::m_movePointsTime)
        .Field("m_moveTriggers", &MoveBetweenPoints::m_moveTriggers)
        .Field("LoopMode", &MoveBetweenPoints::LoopMode)
        .Field("m_isWorking", &MoveBetweenPoints::m_isWorking)
        .Field("m_lookAtPoint", &MoveBetweenPoints::m_lookAtPoint)
        .Field("m_rotationSpeed", &MoveBetweenPoints::m_rotationSpeed)
        .Field("m_startPoint", &MoveBetweenPoints::m_startPoint)
        .Field("m_moveForward", &MoveBetweenPoints::m_moveForward)
        .Field("m_moveTime", &MoveBetweenPoints::m_moveTime)
        .Field("m_useRandom", &MoveBetweenPoints::m_useRandom)
        .Field("m_minTime", &MoveBetweenPoints::m_minTime)
        .Field("m_maxTime", &MoveBetweenPoints::m_maxTime)
        .Field("m_disabledOnRepeat", &MoveBetweenPoints::m_disabledOnRepeat)
        .Field("m_alarmLight", &MoveBetweenPoints::m_alarmLight)
        .Field("m_nightObjects", &MoveBetweenPoints::m_nightObjects)
        .Method("Crash", &MoveBetweenPoints::Crash)
        .Method("DisableObj", &MoveBetweenPoints::DisableObj)
        .Method("EnableObj", &MoveBetweenPoints::EnableObj);
}

// Out-of-range indices land on the nearest end of the route, so asking for one point past the last
// returns the last point again. An empty route gives the origin.
Vec3 MoveBetweenPoints::PointPosition(int index) const {
    const int n = PointCount();
    if (n == 0) return Vec3(0);
    return m_movePositions[static_cast<size_t>(std::clamp(index, 0, n - 1))];
}

void MoveBetweenPoints::Start() {
    isCrashed = false;
    m_movePositions.clear();
    // World positions are copied once, so moving the markers later does not bend the route. An
    // empty entry still takes a slot, which keeps indices in step with m_movePoints and
    // m_movePointsTime.
    for (auto& p : m_movePoints)
        m_movePositions.push_back(p ? p->GetTransform().Position() : Vec3(0));
    const int n = PointCount();
    if (n > 0) {
        m_currentPoint = PointPosition(m_startPoint);
        if (m_moveForward) {
            // The first target wraps around: on four points, starting at 3 heads for 0, and going
            // backward from 0 heads for 3.
            m_targetPoint = m_startPoint + 1 > n - 1 ? 0 : m_startPoint + 1;
        } else {
            m_targetPoint = m_startPoint - 1 < 0 ? n - 1 : m_startPoint - 1;
        }
        m_targetPos = PointPosition(m_targetPoint);
        // This turns the body at once. targetRot stays unset until a later segment calls
        // SwitchRotation, so Place leaves the rotation alone on the first leg.
        if (m_lookAtPoint && m_movedRigidbody) m_movedRigidbody->GetTransform().LookAt(m_targetPos);
    }
    SetTime(m_targetPoint);
    if (m_alarmLight) m_alarmLight->SetActive(false);
    if (!m_movePointsTime.empty() && m_movePointsTime.size() != m_movePoints.size()) {
        Log::WriteDeveloper("MOVED OBJECT TIME IS NOT CORRECT");
    }
    const bool night = LevelInPlay::isNight;
    for (auto& o : m_nightObjects) {
        if (o) o->SetActive(night);
    }
}

// A per-point list takes precedence over the random range, and that over the fixed time. The index
// is that of the point whose entry times the segment.
void MoveBetweenPoints::SetTime(int index) {
    if (!m_movePointsTime.empty()) {
        // A short list (already reported at start) falls back to the plain segment time.
        m_currentMoveTime = index >= 0 && index < static_cast<int>(m_movePointsTime.size())
                                ? m_movePointsTime[static_cast<size_t>(index)]
                                : m_moveTime;
    } else if (m_useRandom) {
        m_currentMoveTime = Random::Range(m_minTime, m_maxTime);
    } else {
        m_currentMoveTime = m_moveTime;
    }
}

// Starts the segment that leaves m_targetPoint for the one after it. Arriving at 1 gives a segment
// from 1 to 2 with target index 2. Any overshoot in the offset is dropped, not carried over.
void MoveBetweenPoints::NextPoint(bool isBackwardRotation) {
    m_offset = 0;
    m_currentPoint = PointPosition(m_targetPoint);
    m_targetPos = PointPosition(m_targetPoint + 1);
    m_moveForward = true;
    m_targetPoint += 1;
    SetTime(m_targetPoint);
    if (m_lookAtPoint) SwitchRotation(m_targetPos, isBackwardRotation);
}

// Backward segments keep their ends in forward order and run the offset from 1 down to 0. Leaving
// point 3 stores point 2 as m_currentPoint and 3 as m_targetPos, and m_targetPoint becomes 2, the
// point being approached.
void MoveBetweenPoints::PreviousPoint(bool isBackwardRotation) {
    const int k = m_targetPoint;
    m_offset = 1;
    m_currentPoint = PointPosition(k - 1);
    m_targetPos = PointPosition(k);
    m_moveForward = false;
    m_targetPoint = k - 1;
    // Timed by the higher index, as on the way out, so a listed segment time holds in both
    // directions.
    SetTime(k);
    if (m_lookAtPoint) SwitchRotation(m_currentPoint, isBackwardRotation);
}

void MoveBetweenPoints::ToFirstPoint(bool resetDirection) {
    m_offset = 0;
    m_currentPoint = PointPosition(m_targetPoint);
    m_targetPos = PointPosition(0);
    m_targetPoint = 0;
    // The comparison works as an exclusive or: true flips the direction, false keeps it.
    m_moveForward = m_moveForward != resetDirection;
    SetTime(0);
    if (m_lookAtPoint) SwitchRotation(m_targetPos, false);
}

// Restarts the route by jumping to point 0 instead of travelling there. With random cars enabled,
// the old body is destroyed and a newly picked template takes its place.
void MoveBetweenPoints::FromFirstPoint() {
    m_offset = 0;
    m_currentPoint = PointPosition(0);
    m_targetPos = PointPosition(1);
    m_targetPoint = 1;
    if (m_isUseRandomCar && !m_movedRandomRigidbogy.empty()) {
        if (m_movedRigidbody) GetScene().Destroy(&m_movedRigidbody->GetSceneObject());
        const int pick = Random::Range(0, static_cast<int>(m_movedRandomRigidbogy.size()));
        const auto& prefab = m_movedRandomRigidbogy[static_cast<size_t>(pick)];
        SceneObject* car =
            prefab ? prefab->Instantiate(PointPosition(0), Math::Identity(), &GetTransform()) : nullptr;
        m_movedRigidbody = car ? car->GetComponent<Rigidbody>() : nullptr;
        // Sensors and alarm light are taken from the new car alone; references to the previous
        // car's parts must not linger.
        m_moveTriggers.clear();
        m_alarmLight = nullptr;
        if (car) {
            // m_movedRigidbody has to be assigned by now, because SwitchRotation measures from its
            // position. Applying the result directly makes the new car appear already facing point
            // 1 instead of turning towards it.
            car->GetTransform().SetRotation(SwitchRotation(PointPosition(1), false));
            if (auto* sensor = car->GetComponentInChildren<MoveTrigger>(true))
                m_moveTriggers.emplace_back(sensor);
            if (auto* random = car->GetComponent<RandomMovedCar>()) m_alarmLight = random->m_alarmLight;
        }
    }
    SetTime(1);
    if (m_movedRigidbody) m_movedRigidbody->SetPosition(m_currentPoint);
    if (m_lookAtPoint) SwitchRotation(m_targetPos, false);
}

// Stores the heading that Place then turns towards step by step. With isBackwardRotation the
// direction is reversed, so the body faces away from the target and travels tail first.
Quat MoveBetweenPoints::SwitchRotation(const Vec3& targetPos, bool isBackwardRotation) {
    const Vec3 b = m_movedRigidbody ? m_movedRigidbody->GetTransform().Position() : Vec3(0);
    Vec3 d = isBackwardRotation ? b - targetPos : targetPos - b;
    const float len = glm::length(d);
    // Standing on the point already: keep the heading it has.
    if (len < 1e-6f)
        return targetRot
                   ? *targetRot
                   : (m_movedRigidbody ? m_movedRigidbody->GetTransform().Rotation() : Math::Identity());
    targetRot = Math::LookRotation(d / len);
    return *targetRot;
}

// Clearing m_isWorking keeps Place from steering a body that physics now moves. FixedUpdate
// repeats this call while a sensor stays latched, which also switches the route off again if
// something has turned it on.
void MoveBetweenPoints::Crash() {
    m_isWorking = false;
    isCrashed = true;
    if (m_movedRigidbody) {
        m_movedRigidbody->SetKinematic(false);
        m_movedRigidbody->SetUseGravity(true);
        m_movedRigidbody->SetConstraints(RigidbodyConstraints::None);
    }
    StartAlarm();
}

void MoveBetweenPoints::StartAlarm() {
    if (m_alarmLight) m_alarmLight->SetActive(true);
}

void MoveBetweenPoints::DisableObj() {
    if (m_disabledOnRepeat) m_disabledOnRepeat->SetActive(false);
}

void MoveBetweenPoints::EnableObj() {
    if (m_disabledOnRepeat) m_disabledOnRepeat->SetActive(true);
}

// A 5 second segment with a 0.02 second step gains 0.004 per step. The jump of 2 for a zero time
// passes either end from anywhere between 0 and 1.
void MoveBetweenPoints::Advance(float sign) {
    // A zero segment time finishes the segment at once.
    m_offset += m_currentMoveTime > 0 ? sign * Time::FixedDeltaTime() / m_currentMoveTime : sign * 2.0f;
}

void MoveBetweenPoints::FixedUpdate() {
    // Sensors are read before any movement, so a hit stops the route in this same step.
    for (size_t i = 0; i < m_moveTriggers.size(); ++i) {
        if (m_moveTriggers[i] && m_moveTriggers[i]->m_isEnableRagdoll) Crash();
    }
    // Extra downward pull on the wreck. It has to come before the return below, since a crash has
    // already cleared m_isWorking.
    if (isCrashed && m_movedRigidbody)
        m_movedRigidbody->AddForce(Vec3(0, -150.0f * Time::FixedDeltaTime(), 0));
    if (PointCount() == 0 || !m_isWorking) return;
    const int last = PointCount() - 1;
    switch (LoopMode) {
    case Loop::None:
        Advance(1);
        // Past the last point there is nowhere to go: stay on it.
        if (m_offset > 1 && m_targetPoint < last) NextPoint(false);
        break;
    case Loop::PingPong:
        TickPingPong(false);
        break;
    case Loop::PingPongByStep:
        TickPingPong(true);
        // The next segment is already set up; the body waits where it is until m_isWorking is set
        // again.
        if (!m_isWorking) return;
        break;
    case Loop::Circle:
        if (m_moveForward) {
            Advance(1);
            if (m_offset > 1) {
                if (m_targetPoint < last)
                    NextPoint(false);
                else
                    ToFirstPoint(false);
                m_moveForward = true;
            }
        }
        break;
    case Loop::Repeat:
        Advance(1);
        if (m_offset > 1) {
            if (m_targetPoint < last) {
                NextPoint(false);
            } else {
                FromFirstPoint();
                // Hides the chosen object during the jump back to the start and shows it again a
                // tenth of a second later.
                DisableObj();
                Invoke("EnableObj", 0.1f);
            }
        }
        break;
    }
    Place();
}

// At the far end a plain shuttle backs up with its nose still pointing outward, while the step
// variant turns to face the way it will go. The step variant also stops after each segment.
void MoveBetweenPoints::TickPingPong(bool byStep) {
    const int last = PointCount() - 1;
    if (m_moveForward) {
        Advance(1);
        if (m_offset > 1) {
            if (m_targetPoint < last)
                NextPoint(false);
            else
                PreviousPoint(!byStep);
            if (byStep) {
                m_isWorking = false;
                return;
            }
        }
    }
    // Not an else: when the branch above has just turned the shuttle round, the first backward
    // step is taken in this same call.
    if (!m_moveForward) {
        Advance(-1);
        if (m_offset < 0) {
            if (m_targetPoint <= 0)
                NextPoint(byStep);
            else
                PreviousPoint(true);
            if (byStep) m_isWorking = false;
        }
    }
}

void MoveBetweenPoints::Place() {
    if (!m_movedRigidbody) return;
    // On a finished None route the offset keeps growing past 1; the clamp holds the body on the
    // last point.
    const float t = std::clamp(m_offset, 0.0f, 1.0f);
    m_movedRigidbody->MovePosition(glm::mix(m_currentPoint, m_targetPos, t));
    if (m_lookAtPoint && targetRot) {
        Transform& body = m_movedRigidbody->GetTransform();
        // At a rotation speed of 2 the limit is 200 degrees per second, or 4 degrees in a 0.02
        // second step.
        const Quat q = Math::RotateTowards(body.Rotation(), *targetRot,
                                           m_rotationSpeed * 100.0f * Time::FixedDeltaTime());
        m_movedRigidbody->MoveRotation(q);
    }
}
