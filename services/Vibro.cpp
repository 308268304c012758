/*
 * Limits pulses by a time slot per strength, so a light pulse does not hold back a heavy one.
 */
#include "services/Vibro.h"

#include "engine/core/Time.h"
#include "engine/platform/Haptics.h"

bool Vibro::IntCalc(int i) {
    if (i < 0 || i >= static_cast<int>(_time.size())) return false;
    float now = Time::TimeSinceStart();
    float& last = _time[static_cast<size_t>(i)];
    if (now - last < _interval) return false;
    // A refused call leaves the time alone: calls at 1.00, 1.03 and 1.06 s pulse twice.
    last = now;
    return true;
}

void Vibro::Light() {
    if (IntCalc(0)) Haptics::Pulse(HapticStrength::Light);
}

void Vibro::Medium() {
    if (IntCalc(1)) Haptics::Pulse(HapticStrength::Medium);
}

void Vibro::Heavy() {
    if (IntCalc(2)) Haptics::Pulse(HapticStrength::Heavy);
}

void Vibro::Mute(bool mute) {
    Haptics::SetEnabled(!mute);
}
