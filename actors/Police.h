#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"

#include <vector>

class ParabolaController;
class Animator;

/// A police car parked at the start of a short arc. A crash on its stage starts it: siren, roof
/// lights flashing, a drive along the arc and a stop at the arc's end with the brake light on.
class Police : public Component {
public:
    Ref<ParabolaController> m_parabola;
    std::vector<Ref<SceneObject>> m_wayPoints; ///< the arc's markers under one parent; [2] is the end
    Ref<SceneObject> m_car;
    Ref<Animator> m_animator;
    Ref<SceneObject> m_upLightL;
    Ref<SceneObject> m_upLightR;
    Ref<SceneObject> m_brakeLight;
    float lerpTime = 0; ///< arc parameter of the car's position
    float speed = 10;   ///< arc parameter units per second
    bool m_isOnTrajectory = false;
    bool isCarStop = false;
    bool isReady = false;
    Ref<Rigidbody> m_rigidbody;
    float m_shotWaitTime = 0.1f; ///< seconds

    void StartCar();
    void StartCarMove();
    void LateStart();
    void SwitchLight();
    void Stop(SceneObject* finishPoint);

    void Awake() override;
    void FixedUpdate() override;
    static void Reflect(TypeBuilder<Police>& t);

private:
    void PlaceOnArc();
};
