#pragma once

#include "engine/app/RunOptions.h"
#include "engine/platform/AppWindow.h"
#include "engine/render/GLRenderer.h"
#include "engine/ui/UIDrawList.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class App;
class Scene;

/// The game in a window, one frame per `Frame()`: the desktop calls it in a paced loop, the
/// browser from its animation frame. Owns the window and the renderer and is the app's input
/// and render hooks while it lives.
class WindowedRunner {
public:
    WindowedRunner(App& app, const RunOptions& options);
    ~WindowedRunner();
    WindowedRunner(const WindowedRunner&) = delete;
    WindowedRunner& operator=(const WindowedRunner&) = delete;

    /// Opens the window and the renderer; false with a message.
    bool Open(std::string& error);
    /// Steps one frame; false, stepping nothing, once the run is over (the window closed, the
    /// game quit, or a limit in the options was reached).
    bool Frame();
    /// Writes the screenshot the options ask for; the process exit code.
    int Finish();

    /// True when the frames follow the clock (no frame or time limit).
    bool FollowsClock() const { return !m_limited; }
    const AppWindow& Window() const { return m_window; }
    /// Where the game's column lies in the window's drawable.
    const AppWindow::Area& GameArea() const { return m_area; }

private:
    void FitToWindow();
    void ReadInput();
    void Render(Scene& scene);
    /// Shows what Render drew (the buffer swap, which may wait for the display).
    void Present();

    App& m_app;
    RunOptions m_options;
    bool m_limited = false;
    AppWindow m_window;
    AppWindow::Settings m_settings;
    GLRenderer m_renderer;
    AppWindow::Area m_area;
    std::vector<WindowEvent> m_events;
    UIDrawList m_ui;
    bool m_closed = false;
    int m_frame = 0;
    double m_played = 0;
    std::chrono::steady_clock::time_point m_last;
    bool m_captureThisFrame = false;
    bool m_drawn = false; ///< Render drew this frame: Present swaps
    bool m_captured = false;
    std::vector<uint8_t> m_pixels;
    int m_shotWidth = 0;
    int m_shotHeight = 0;
};
