#include "engine/platform/Haptics.h"

#include "engine/core/Time.h"

#include <SDL.h>

namespace {

struct Rumble {
    Uint16 low;
    Uint16 high;
    Uint32 milliseconds;
};

// Low- and high-frequency motor strengths and lengths of the three pulses.
constexpr Rumble kRumbles[] = {
    {0x3000, 0x5000, 35},  // light
    {0x7000, 0x9000, 60},  // medium
    {0xC000, 0xFFFF, 100}, // heavy
};

struct HapticsState {
    bool enabled = true;
    bool initialised = false;
    SDL_GameController* controller = nullptr;
    std::vector<Haptics::PulseRecord> log;
};

HapticsState& State() {
    static HapticsState s;
    return s;
}

/// The first attached game controller, opened on demand; null when there is none.
SDL_GameController* Controller() {
    HapticsState& s = State();
    if (!s.initialised) return nullptr;
    if (s.controller && !SDL_GameControllerGetAttached(s.controller)) {
        SDL_GameControllerClose(s.controller);
        s.controller = nullptr;
    }
    if (!s.controller) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_IsGameController(i) && (s.controller = SDL_GameControllerOpen(i))) break;
        }
    }
    return s.controller;
}

} // namespace

void Haptics::Pulse(HapticStrength strength) {
    HapticsState& s = State();
    if (!s.enabled) return;
    bool rumbled = false;
    if (SDL_GameController* c = Controller()) {
        const Rumble& r = kRumbles[static_cast<int>(strength)];
        rumbled = SDL_GameControllerRumble(c, r.low, r.high, r.milliseconds) == 0;
    }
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
    HapticsState& s = State();
    if (s.initialised) return true;
    s.initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return s.initialised;
}

void Haptics::Shutdown() {
    HapticsState& s = State();
    if (!s.initialised) return;
    if (s.controller) SDL_GameControllerClose(s.controller);
    s.controller = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.initialised = false;
}

const std::vector<Haptics::PulseRecord>& Haptics::RecentPulses() {
    return State().log;
}

void Haptics::ClearLog() {
    State().log.clear();
}
