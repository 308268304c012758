#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class EffectProc;

/// A prop that rolls away from the player's car when it drives into it, once.
class PropsEffects : public Component {
public:
    float m_effectPower = 2;    ///< degrees as a tilt, radians per second as a spin
    float m_yRotatePower = 0;   ///< turn about the vertical axis
    bool m_dontCollide = false; ///< retag "NoCollide" when hit, so the car does not crash on it
    bool m_useFx = false;       ///< tilt with rotation effects instead of spinning the body
    Ref<EffectProc> proc;
    bool isWorked = false;

    /// The side factor of an offset: its sign, and +1 for an offset of exactly zero.
    static float Side(float offset) { return offset < 0 ? -1.0f : 1.0f; }

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<PropsEffects>& t);
};
