#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

/// Holds the game still for a blink of real time as a crash lands: the time scale goes to 0 and
/// back. Every rule of the game runs on game time, so the game's schedule is the same with it as
/// without; only the frames in which game time stands still are added.
class HitStop : public Component {
public:
    static HitStop* Instance() { return s_instance.Get(); }

    float m_seconds = 0.1f; ///< of real time

    void Begin();
    bool IsHolding() const { return m_left > 0; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<HitStop>& t);

private:
    void Release();

    static inline Ref<HitStop> s_instance;
    float m_left = 0;      ///< seconds of real time
    float m_heldScale = 1; ///< the time scale to go back to
};
