#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"

#include <vector>

/// The look of one car skin: its body colour, brake and alarm lights and particle effects. All
/// lights and effects start switched off.
class SkinHero : public Component {
public:
    Color m_carColor = Color::White(); ///< body colour, also the colour of this car's debris
    Ref<SceneObject> m_stopLight;
    Ref<SceneObject> m_alarmLight;
    std::vector<Ref<SceneObject>> m_particles;
    float m_alarmSwitchTime = 0.5f; ///< seconds, half-period of the alarm blink

    void StopLight(bool isEnable);
    void SetParticle(bool isEnable);
    void StartAlarm();
    void SwitchLight();

    void Awake() override;
    static void Reflect(TypeBuilder<SkinHero>& t);
};
