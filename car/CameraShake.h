#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

/// Shakes the camera it sits on for a moment, as a crash lands: a wobble across the view that
/// dies away. It runs on real time, so it goes on while a hit-stop holds the game still, and it
/// moves the camera from wherever the camera controller has put it in the frame.
class CameraShake : public Component {
public:
    static CameraShake* Instance() { return s_instance.Get(); }

    float m_amplitude = 0.45f; ///< world units, at the start of a shake
    float m_duration = 0.45f;  ///< seconds of real time
    float m_frequency = 17;    ///< wobbles per second

    void Shake();
    bool IsShaking() const { return m_left > 0; }
    /// How far the camera stands from where it would be now.
    Vec3 Offset() const { return m_applied ? m_offset : Vec3(0); }

    void Awake() override;
    void LateUpdate() override;
    static void Reflect(TypeBuilder<CameraShake>& t);

private:
    static inline Ref<CameraShake> s_instance;
    float m_left = 0; ///< seconds
    float m_time = 0;
    Vec3 m_offset{0};
    Vec3 m_shownAt{0}; ///< where this put the camera
    bool m_applied = false;
};
