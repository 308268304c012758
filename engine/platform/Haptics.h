#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class HapticStrength { Light, Medium, Heavy };

/// Short impact pulses as rumble of the first attached game controller; without one, or while
/// switched off, pulses are ignored. The last pulses given are kept in a small log.
class Haptics {
public:
    struct PulseRecord {
        HapticStrength strength;
        double time;  ///< game seconds
        bool rumbled; ///< a controller was there and took it
    };

    static void Pulse(HapticStrength strength);
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    /// Opens SDL's game-controller support (the windowed runner calls it; headless runs need not).
    static bool Init();
    static void Shutdown();

    /// Pulses given while enabled, oldest first; at most kLogSize.
    static const std::vector<PulseRecord>& RecentPulses();
    static void ClearLog();
    static constexpr size_t kLogSize = 64;
};
