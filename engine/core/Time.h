#pragma once

#include <cstdint>

/// The clocks of the running game. The frame loop advances them; everything else reads them.
class Time {
public:
    /// Seconds of game (scaled) time since start; during a physics tick, the physics clock.
    static float TimeSinceStart();
    static double TimeSinceStartPrecise();
    /// Seconds the current frame advanced the game clock; during a physics tick, the fixed step.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime() { return s_fixedDeltaTime; }
    static void SetFixedDeltaTime(float seconds);
    /// Seconds of real time since the program started (not scaled, not paused).
    static double RealtimeSinceStartup();
    static float TimeScale() { return s_timeScale; }
    static void SetTimeScale(float scale);
    static uint64_t FrameCount() { return s_frameCount; }
    static bool InFixedStep() { return s_inFixedStep; }
    /// How far the game clock is past the last physics step, in steps: 0 up to (not quite) 1.
    /// Drawing blends the last two physics poses by it.
    static float FixedStepFraction();
    /// Upper bound of one frame's delta, so a stall does not fire a burst of physics steps.
    static float MaximumDeltaTime() { return s_maximumDeltaTime; }

    /// When set, real time is the frame clock's own total (headless runs are deterministic).
    static void UseSimulatedRealtime(bool simulated);

    // Used by the frame loop.
    static void Reset();
    static void BeginFrame(float unscaledDelta);
    static bool FixedStepDue();
    static void DropFixedBacklog();
    static void BeginFixedStep();
    static void EndFixedStep();
    static void EndFrame();

private:
    static inline double s_time = 0;
    static inline double s_fixedTime = 0;
    static inline float s_deltaTime = 0;
    static inline float s_unscaledDeltaTime = 0;
    static inline float s_fixedDeltaTime = 0.02f;
    static inline float s_timeScale = 1;
    static inline float s_maximumDeltaTime = 0.3333333f;
    static inline uint64_t s_frameCount = 0;
    static inline bool s_inFixedStep = false;
    static inline bool s_simulatedRealtime = false;
    static inline double s_simulatedReal = 0;
};
