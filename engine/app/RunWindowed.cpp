/*
 * Refuses a run nobody could see, opens the runner, then steps it until Frame returns false.
 * Finish then writes any requested screenshot and decides the exit code.
 */
#include "engine/app/RunOptions.h"
#include "engine/app/WindowedRunner.h"
#include "engine/core/Application.h"

#include <chrono>
#include <cstdio>
#include <thread>

int RunWindowed(App& app, const RunOptions& options) {
    if (RunWindowedCannotBeSeen(options)) {
        std::fprintf(stderr, "arcpark: %s\n", kNoDisplayMessage);
        return 1;
    }
    WindowedRunner runner(app, options);
    std::string error;
    if (!runner.Open(error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    for (;;) {
        // Taken before the frame, so its work counts towards the interval: at 60 fps a 5 ms frame
        // sleeps about 11.7 ms, and one over 16.7 ms not at all.
        auto start = Clock::now();
        if (!runner.Frame()) break;
        // Pace to the target rate; with vsync the swap has mostly waited already.
        int fps = Application::TargetFrameRate();
        if (runner.FollowsClock() && fps > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / fps)));
    }
    return runner.Finish();
}
