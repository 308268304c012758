#pragma once

struct SDL_Window;

/// The size the windowing system itself gives a window, in its pixels. SDL takes the size it
/// asked for at a full-screen switch as done; a window manager that does not follow (or no window
/// manager) leaves SDL's figure wrong until the next real resize.
class NativeWindowSize {
public:
    /// False when the window is not an X11 one (or X11 support is not built in, or in the browser).
    static bool Query(SDL_Window* window, int& width, int& height);
};
