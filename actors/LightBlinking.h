#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"

#include <memory>

class Material;
class EffectProc;

/// A light whose material tint fades on and off at random intervals, if it is chosen to blink.
class LightBlinking : public Component {
public:
    Ref<SceneObject> m_light;
    std::shared_ptr<Material> m_lightMat;
    Color m_lightOffColor{0, 0, 0, 1};
    Color m_lightOnColor{1, 1, 1, 1};
    float m_lightChangeTime = 0.3f; ///< seconds
    float m_blinkingChance = 0.5f;
    float m_enableTimeMin = 1, m_enableTimeMax = 5;      ///< seconds
    float m_disableTimeMin = 0.1f, m_disableTimeMax = 1; ///< seconds
    Ref<EffectProc> proc;

    void EnableLight();
    void DisableLight();

    void Start() override;
    static void Reflect(TypeBuilder<LightBlinking>& t);

private:
    void Fade(const Color& from, const Color& to);
};
