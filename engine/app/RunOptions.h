#pragma once

#include <string>

/// What the command line asked of one run.
struct RunOptions {
    bool headless = false;
    float seconds = -1;     ///< run this long, then quit; < 0: until closed
    int frames = -1;        ///< run this many frames, then quit; < 0: no limit
    int windowWidth = 540;  ///< pixels
    int windowHeight = 960; ///< pixels
    /// Edges of the window the interface must keep clear of, as a phone's notch and home bar
    /// would cover them; window pixels, added to what the platform reports.
    float safeTop = 0, safeRight = 0, safeBottom = 0, safeLeft = 0;
    std::string screenshotPath; ///< PNG of the last frame, with frames
    std::string inputScript;    ///< replay timed pointer events from this file
    std::string recordScript;   ///< write the player's pointer events to this file
    std::string frameTimesPath; ///< write each frame's main-thread time to this file
};

class App;
/// Opens the window and runs the frame loop in it until it closes or a limit in the options is
/// reached; returns the process exit code.
int RunWindowed(App& app, const RunOptions& options);
/// True when the run would open a window on no display and never end by itself.
bool RunWindowedCannotBeSeen(const RunOptions& options);
inline constexpr const char* kNoDisplayMessage =
    "no display (DISPLAY and WAYLAND_DISPLAY are not set): run with --headless, or give --frames or "
    "--seconds to render offscreen";
