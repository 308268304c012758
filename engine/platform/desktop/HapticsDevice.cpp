/*
 * Plays rumble pulses on the first game controller that opens, through SDL. Init starts the
 * controller subsystem, Pulse finds or reopens the controller on each call, and Shutdown releases
 * both; the state is shared by the whole process.
 */
#include "engine/platform/HapticsDevice.h"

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

bool g_initialised = false;
SDL_GameController* g_controller = nullptr;

/// The first attached game controller, opened on demand; null when there is none.
SDL_GameController* Controller() {
    if (!g_initialised) return nullptr;
    // A controller unplugged since the last pulse is closed here, so the search below can pick
    // another.
    if (g_controller && !SDL_GameControllerGetAttached(g_controller)) {
        SDL_GameControllerClose(g_controller);
        g_controller = nullptr;
    }
    if (!g_controller) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // A controller that fails to open leaves the pointer null and the search goes on.
            if (SDL_IsGameController(i) && (g_controller = SDL_GameControllerOpen(i))) break;
        }
    }
    return g_controller;
}

} // namespace

bool HapticsDevice::Init() {
    // SDL counts subsystem starts, so a repeated Init must not add one that the single quit in
    // Shutdown would leave over.
    if (!g_initialised) g_initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return g_initialised;
}

void HapticsDevice::Shutdown() {
    if (!g_initialised) return;
    if (g_controller) SDL_GameControllerClose(g_controller);
    g_controller = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_initialised = false;
}

bool HapticsDevice::Pulse(int strength) {
    SDL_GameController* c = Controller();
    if (!c) return false;
    // Strength is an unchecked index from 0 to 2; 1 plays 0x7000 and 0x9000 for 60 ms.
    const Rumble& r = kRumbles[strength];
    return SDL_GameControllerRumble(c, r.low, r.high, r.milliseconds) == 0;
}
