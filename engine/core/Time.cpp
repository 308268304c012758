/*
 * Advances two clocks, game time and physics time, and picks which one readers see. BeginFrame
 * moves the game clock on; while FixedStepDue holds, each BeginFixedStep can move the physics
 * clock one step, and readers get that clock until EndFixedStep.
 */
#include "engine/core/Time.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
const auto kStart = std::chrono::steady_clock::now();
}

float Time::TimeSinceStart() {
    return static_cast<float>(TimeSinceStartPrecise());
}
double Time::TimeSinceStartPrecise() {
    return s_inFixedStep ? s_fixedTime : s_time;
}
float Time::DeltaTime() {
    return s_inFixedStep ? s_fixedDeltaTime : s_deltaTime;
}
float Time::UnscaledDeltaTime() {
    return s_unscaledDeltaTime;
}

float Time::FixedStepFraction() {
    double f = (s_time - s_fixedTime) / static_cast<double>(s_fixedDeltaTime);
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

void Time::SetFixedDeltaTime(float seconds) {
    // Written as a negated test so that NaN, which fails the comparison, is refused too.
    if (!(seconds >= 0.0001f) || !std::isfinite(seconds)) {
        Log::Write("Time: fixed step must be a positive number of seconds; kept " +
                   std::to_string(s_fixedDeltaTime));
        return;
    }
    s_fixedDeltaTime = seconds;
}

double Time::RealtimeSinceStartup() {
    if (s_simulatedRealtime) return s_simulatedReal;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStart).count();
}

void Time::SetTimeScale(float scale) {
    if (!(scale >= 0) || !std::isfinite(scale)) {
        Log::Write("Time: time scale must be 0 or more; kept " + std::to_string(s_timeScale));
        return;
    }
    s_timeScale = scale;
}

void Time::UseSimulatedRealtime(bool simulated) {
    s_simulatedRealtime = simulated;
}

void Time::Reset() {
    s_time = s_fixedTime = 0;
    s_deltaTime = s_unscaledDeltaTime = 0;
    s_frameCount = 0;
    s_inFixedStep = false;
    s_simulatedReal = 0;
    s_timeScale = 1;
    s_fixedDeltaTime = 0.02f;
}

void Time::BeginFrame(float unscaledDelta) {
    s_unscaledDeltaTime = std::max(0.0f, unscaledDelta);
    s_simulatedReal += s_unscaledDeltaTime;
    // Capped before scaling: a 1 s stall at scale 2 advances the game by about 0.667 s.
    s_deltaTime = std::min(s_unscaledDeltaTime, s_maximumDeltaTime) * s_timeScale;
    s_time += s_deltaTime;
}

bool Time::FixedStepDue() {
    // The small tolerance keeps rounding in the summed clocks from putting off a step that falls
    // exactly due.
    return s_fixedTime + s_fixedDeltaTime <= s_time + 1e-9;
}

void Time::DropFixedBacklog() {
    // Game time 0.10, physics time 0.03 and a step of 0.02 end at 0.09; the remainder under one
    // step is kept.
    while (FixedStepDue())
        s_fixedTime += s_fixedDeltaTime;
}

void Time::BeginFixedStep() {
    s_inFixedStep = true;
    s_fixedTime += s_fixedDeltaTime;
}

void Time::EndFixedStep() {
    s_inFixedStep = false;
}

void Time::EndFrame() {
    ++s_frameCount;
}
