#pragma once

#include "engine/platform/KeyCode.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

/// What happened to the window since the last poll. Pointer positions are in drawable pixels
/// (the same pixels as the screen size), origin top-left.
struct WindowEvent {
    /// PointerCancel: that finger's press ended without a release; PointerLost: whatever press is
    /// held ended so (the window lost the focus, the page was hidden).
    enum class Type {
        Close,
        Resized,
        PointerDown,
        PointerMove,
        PointerUp,
        PointerCancel,
        PointerLost,
        FullscreenKey,
        KeyDown
    };
    Type type;
    float x = 0, y = 0;
    int64_t finger = 0;          ///< 0 for the mouse, another number for each touch
    KeyCode key = KeyCode::None; ///< KeyDown: one of the keys the game reacts to
};

/// The game's window with an OpenGL 3.3 core context (SDL2). With SDL's offscreen video driver
/// it runs without a display (Mesa's software GL): the frames can still be read back.
class AppWindow {
public:
    struct Settings {
        int width = 540; ///< window size in screen units
        int height = 960;
        std::string title = "Arc Park";
        bool offscreen = false; ///< use SDL's offscreen driver
        bool vsync = true;
    };

    AppWindow() = default;
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    /// Opens the window and makes its context current; false with a message when there is no
    /// video driver or no GL 3.3 context.
    bool Open(const Settings& settings, std::string& error);
    void Close();
    bool IsOpen() const { return m_window != nullptr; }

    /// The size in pixels that drawing covers (larger than the window on high-DPI screens).
    int DrawableWidth() const { return m_drawableWidth; }
    int DrawableHeight() const { return m_drawableHeight; }
    /// Dots per inch of the drawable (160 when the display does not say).
    float Dpi() const { return m_dpi; }
    /// The edges of the drawable that the system draws over (a phone's notch and home bar), in
    /// drawable pixels; none on a desktop.
    struct Insets {
        float top = 0, right = 0, bottom = 0, left = 0;
        friend bool operator==(const Insets&, const Insets&) = default;
    };
    const Insets& SafeInsets() const { return m_insets; }
    /// Drawable pixels per window unit (per CSS pixel in a browser).
    float WindowScale() const {
        return m_windowWidth > 0 ? static_cast<float>(m_drawableWidth) / static_cast<float>(m_windowWidth)
                                 : 1;
    }
    /// The video driver in use ("x11", "wayland", "offscreen", ...).
    std::string VideoDriver() const;
    bool VsyncOn() const { return m_vsync; }

    /// Appends the events since the last poll to `out` (cleared first).
    void PollEvents(std::vector<WindowEvent>& out);
    void SwapBuffers();
    void ToggleFullscreen();
    bool IsFullscreen() const { return m_fullscreen; }

    /// True when no display can be reached (no X11 or Wayland display named).
    static bool NoDisplay();
    /// Tells the player something before (or without) a window of the game's own: a small
    /// dialog of the desktop; nothing in the browser, whose page says it itself.
    static void ShowNotice(const std::string& title, const std::string& text);

    /// A rectangle of the drawable in pixels, origin top-left.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Area&, const Area&) = default;
    };
    /// Width over height of the widest game picture: a phone held upright.
    static constexpr float kMaxGameAspect = 9.0f / 16.0f;
    /// Where the portrait game goes in a drawable of width × height: all of it when it is no
    /// wider than kMaxGameAspect, else a centred column of that shape, the full height.
    static Area GameArea(int width, int height);

private:
    void RefreshSize();
    static constexpr uint64_t kSettleMs = 3000;
    /// Dots per inch of the drawable on `display`, whose pixels are `scale` window units each;
    /// one implementation per platform.
    static float DrawableDpi(int display, float scale);
    /// The platform's insets in window units (CSS pixels in a browser).
    static Insets PlatformInsets();
    /// True once for a touch (SDL's finger id) that the platform cancelled rather than lifted.
    static bool TouchWasCancelled(int64_t fingerId);
    /// True once after the platform lost the pointer (the page was hidden or left).
    static bool PointerWasLost();

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_sdlStarted = false;
    int m_drawableWidth = 0;
    int m_drawableHeight = 0;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    float m_dpi = 160;
    Insets m_insets;
    bool m_vsync = false;
    bool m_fullscreen = false;
    /// Until then (SDL ticks, ms) every poll reads the size again: after a full-screen switch the
    /// window manager resizes the window when it gets to it, or not at all.
    uint64_t m_settleUntil = 0;
};
