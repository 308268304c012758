#pragma once

/// The platform's vibration: a game controller's rumble on the desktop, the vibration API in
/// the browser. Haptics keeps the switch and the log; this only moves the motor.
class HapticsDevice {
public:
    static bool Init();
    static void Shutdown();
    /// 0 light, 1 medium, 2 heavy; true when a device took the pulse.
    static bool Pulse(int strength);
};
