#include "engine/platform/HapticsDevice.h"

#include <emscripten.h>

namespace {
// Lengths of the three pulses in milliseconds; a phone's motor has one strength.
constexpr int kMilliseconds[] = {35, 60, 100};
bool g_initialised = false;
} // namespace

bool HapticsDevice::Init() {
    g_initialised = true;
    return true;
}

void HapticsDevice::Shutdown() {
    g_initialised = false;
}

bool HapticsDevice::Pulse(int strength) {
    if (!g_initialised) return false;
    // Browsers without the vibration API (desktop Safari, Firefox on some systems) take none.
    return EM_ASM_INT(
               {
                   if (!navigator.vibrate) return 0;
                   return navigator.vibrate($0) ? 1 : 0;
               },
               kMilliseconds[strength]) != 0;
}
