#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

#include <vector>

class MoveTrigger;

/// A traffic car that a looping route may respawn as.
class RandomMovedCar : public Component {
public:
    Ref<SceneObject> m_alarmLight;
    Ref<MoveTrigger> m_moveTrigger;
    std::vector<Ref<SceneObject>> m_nightObjects;

    void Start() override;
    static void Reflect(TypeBuilder<RandomMovedCar>& t);
};
