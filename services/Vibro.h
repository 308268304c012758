#pragma once

#include <array>

/// Haptic pulses of three strengths. Pulses of one strength closer than 0.05 s are dropped.
class Vibro {
public:
    static void Light();
    static void Medium();
    static void Heavy();
    /// Switches the haptics off (true) or on (false).
    static void Mute(bool mute);
    /// The rate limit for strength `i`: true, and the time taken, when the last pulse of that
    /// strength is at least `_interval` seconds of game time ago.
    static bool IntCalc(int i);
    /// All strengths as if never pulsed (tests).
    static void Reset() { _time.fill(0); }

private:
    static constexpr float _interval = 0.05f; ///< seconds
    static inline std::array<float, 9> _time{};
};
