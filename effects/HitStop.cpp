/*
 * Freezes game time, counts the hold down in unscaled time and restores the saved scale on expiry
 * or disable.
 */
#include "effects/HitStop.h"

#include "engine/core/Time.h"

REGISTER_TYPE(HitStop);

void HitStop::Reflect(TypeBuilder<HitStop>& t) {
    t.Field("m_seconds", &HitStop::m_seconds);
}

void HitStop::Awake() {
    s_instance = this;
}

void HitStop::Begin() {
    if (!(m_seconds > 0)) return;
    // A Begin during a hold only restarts the countdown; saving the scale again would record 0 and
    // keep time stopped.
    if (m_left <= 0) m_heldScale = Time::TimeScale();
    m_left = m_seconds;
    Time::SetTimeScale(0);
}

void HitStop::Update() {
    if (m_left <= 0) return;
    m_left -= Time::UnscaledDeltaTime();
    if (m_left <= 0) Release();
}

void HitStop::OnDisable() {
    if (m_left > 0) Release();
}

void HitStop::Release() {
    m_left = 0;
    Time::SetTimeScale(m_heldScale);
}
