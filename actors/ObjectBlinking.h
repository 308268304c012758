#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

#include <vector>

/// Switches a set of objects on and off at random intervals, if chosen to blink at all.
class ObjectBlinking : public Component {
public:
    std::vector<Ref<SceneObject>> m_objects;
    float m_blinkingChance = 1;
    float m_enableTimeMin = 0.5f, m_enableTimeMax = 0.5f;   ///< seconds
    float m_disableTimeMin = 0.5f, m_disableTimeMax = 0.5f; ///< seconds

    void Enable(bool isEnable);
    void EnableObj();
    void DisableObj();

    void Start() override;
    static void Reflect(TypeBuilder<ObjectBlinking>& t);
};
