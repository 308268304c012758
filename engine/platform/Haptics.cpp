/*
 * Puts an on/off switch and a bounded log in front of HapticsDevice, which does the rumbling. The
 * switch and log share one state that lives until the program ends, apart from Init and Shutdown.
 */
#include "engine/platform/Haptics.h"

#include "engine/core/Time.h"
#include "engine/platform/HapticsDevice.h"

namespace {

struct HapticsState {
    bool enabled = true;
    std::vector<Haptics::PulseRecord> log;
};

HapticsState& State() {
    static HapticsState s;
    return s;
}

} // namespace

void Haptics::Pulse(HapticStrength strength) {
    HapticsState& s = State();
    if (!s.enabled) return;
    const bool rumbled = HapticsDevice::Pulse(static_cast<int>(strength));
    // Makes room before adding, so the log holds at most kLogSize pulses and the oldest goes
    // first. A pulse no device took is logged too, with rumbled false.
    if (s.log.size() >= kLogSize) s.log.erase(s.log.begin());
    s.log.push_back({strength, Time::TimeSinceStartPrecise(), rumbled});
}

void Haptics::SetEnabled(bool enabled) {
    State().enabled = enabled;
}

bool Haptics::IsEnabled() {
    return State().enabled;
}

bool Haptics::Init() {
    return HapticsDevice::Init();
}

void Haptics::Shutdown() {
    HapticsDevice::Shutdown();
}

const std::vector<Haptics::PulseRecord>& Haptics::RecentPulses() {
    return State().log;
}

void Haptics::ClearLog() {
    State().log.clear();
}
