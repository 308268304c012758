#include "car/CameraShake.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

REGISTER_TYPE(CameraShake);

void CameraShake::Reflect(TypeBuilder<CameraShake>& t) {
    t.Field("m_amplitude", &CameraShake::m_amplitude)
        .Field("m_duration", &CameraShake::m_duration)
        .Field("m_frequency", &CameraShake::m_frequency);
}

void CameraShake::Awake() {
    s_instance = this;
}

void CameraShake::Shake() {
    m_left = m_duration;
    m_time = 0;
}

void CameraShake::LateUpdate() {
    Transform& t = GetTransform();
    Vec3 base = t.Position();
    // Still where the last frame's wobble put it: nobody else moved the camera since.
    if (m_applied && base == m_shownAt) base -= m_offset;
    m_applied = false;
    if (m_left <= 0) {
        if (base != t.Position()) t.SetPosition(base);
        return;
    }
    const float dt = Time::UnscaledDeltaTime();
    m_time += dt;
    m_left -= dt;
    // Two wobbles at unrelated rates, so the shake does not trace a line; no random numbers, so a
    // run replays the same.
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    const float fade = std::clamp(m_left / std::max(m_duration, 1e-3f), 0.0f, 1.0f);
    const float across = std::sin(kTurn * m_frequency * m_time);
    const float up = std::sin(kTurn * m_frequency * 1.37f * m_time + 1.1f);
    m_offset = (t.Right() * across + t.Up() * up * 0.7f) * (m_amplitude * fade * fade);
    m_shownAt = base + m_offset;
    t.SetPosition(m_shownAt);
    m_applied = true;
}
