#pragma once

#include <string>

/// Facts about the running program that game code reads: frame rate wish, build kind, screen.
class Application {
public:
    static int TargetFrameRate() { return s_targetFrameRate; }
    /// -1 or 0: as fast as the display allows.
    static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps; }
    static bool IsDebugBuild() { return s_debugBuild; }
    static void SetDebugBuild(bool debug) { s_debugBuild = debug; }
    static bool MultiTouchEnabled() { return s_multiTouch; }
    static void SetMultiTouchEnabled(bool on) { s_multiTouch = on; }
    /// Rebuilds the running scene from its file at the end of this frame; static state survives.
    static void ReloadScene() { s_reloadRequested = true; }
    static bool TakeReloadRequest() {
        bool r = s_reloadRequested;
        s_reloadRequested = false;
        return r;
    }
    /// The screen keeps its last picture over this frame: the scene is between two states that
    /// are each whole (one level taken out, the next not yet in).
    static void HoldPicture() { s_holdPicture = true; }
    static bool PictureHeld() { return s_holdPicture; }
    static void EndFrame() { s_holdPicture = false; }
    static void Quit() { s_quitRequested = true; }
    static bool QuitRequested() { return s_quitRequested; }
    static void ResetQuit() {
        s_quitRequested = false;
        s_contentFault.clear();
    }
    /// Ends the run because content it needs now cannot be loaded: the runner prints `message`
    /// (file, JSON pointer and fault) and exits as for broken content. The first fault is kept.
    static void QuitForContentFault(std::string message) {
        if (s_contentFault.empty()) s_contentFault = std::move(message);
        s_quitRequested = true;
    }
    static const std::string& ContentFault() { return s_contentFault; }

private:
    static inline int s_targetFrameRate = -1;
#ifdef NDEBUG
    static inline bool s_debugBuild = false;
#else
    static inline bool s_debugBuild = true;
#endif
    static inline bool s_multiTouch = true;
    static inline bool s_reloadRequested = false;
    static inline bool s_quitRequested = false;
    static inline bool s_holdPicture = false;
    static inline std::string s_contentFault;
};

/// The screen in pixels; the window sets it, headless runs set it by hand.
class Screen {
public:
    static int Width() { return s_width; }
    static int Height() { return s_height; }
    static float Dpi() { return s_dpi; }
    static void Set(int width, int height, float dpi) {
        s_width = width;
        s_height = height;
        s_dpi = dpi;
    }

private:
    static inline int s_width = 540;
    static inline int s_height = 960;
    static inline float s_dpi = 160;
};
