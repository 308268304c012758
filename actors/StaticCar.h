#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

/// A parked car whose alarm light goes on when something hits it.
class StaticCar : public Component {
public:
    Ref<SceneObject> m_alarmLight;

    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    static void Reflect(TypeBuilder<StaticCar>& t);
};
