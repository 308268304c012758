#include "engine/app/WindowedRunner.h"

#include "engine/app/App.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/AdNetwork.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialProperty.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/ScreenInsets.h"
#include "engine/ui/UISystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool DriverChosen() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && *driver;
}

bool Limited(const RunOptions& options) {
    return options.frames >= 0 || options.seconds >= 0;
}

bool OffscreenWanted(const RunOptions& options) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::strcmp(driver, "offscreen") == 0) return true;
    // A run that ends by itself can render without a display; an open-ended one could never be seen.
    return !DriverChosen() && AppWindow::NoDisplay() && Limited(options);
}

/// The colours of the margins beside the game: the scene's backdrop gradient (the first
/// renderer with a Backdrop material), else the camera's background colour.
void MarginColors(Scene& scene, const Camera* camera, Color& bottom, Color& top) {
    bottom = top = camera ? camera->BackgroundColor() : Color::Black();
    RenderWorld* world = scene.FindSystem<RenderWorld>();
    if (!world) return;
    for (const MeshRenderer* r : world->m_meshes.Items()) {
        const auto& mat = r->SharedMaterial();
        if (r->IsDestroyed() || !mat || mat->GetShader()->Kind() != ShaderKind::Backdrop) continue;
        bottom = mat->GetColor(MaterialProperty::kColor0);
        top = mat->GetColor(MaterialProperty::kColor1);
        return;
    }
}

float TargetFrameTime() {
    int fps = Application::TargetFrameRate();
    return fps > 0 ? 1.0f / static_cast<float>(fps) : App::kHeadlessFrameTime;
}

} // namespace

bool RunWindowedCannotBeSeen(const RunOptions& options) {
    return !DriverChosen() && AppWindow::NoDisplay() && !Limited(options);
}

WindowedRunner::WindowedRunner(App& app, const RunOptions& options)
    : m_app(app), m_options(options), m_limited(Limited(options)) {
    // Limited runs (screenshots, timed checks) read real time off the frame clock, like headless
    // runs, so that real-time waits land on the same frames every time.
    if (m_limited) Time::UseSimulatedRealtime(true);
}

WindowedRunner::~WindowedRunner() {
    m_app.m_onInput = nullptr;
    m_app.m_onRender = nullptr;
    m_app.m_onPresent = nullptr;
    if (m_limited) Time::UseSimulatedRealtime(false);
}

bool WindowedRunner::Open(std::string& error) {
    m_settings.width = m_options.windowWidth;
    m_settings.height = m_options.windowHeight;
    m_settings.offscreen = OffscreenWanted(m_options);
    if (!m_window.Open(m_settings, error)) {
        // A screenshot can still be taken without a display.
        if (m_settings.offscreen || m_options.screenshotPath.empty()) return false;
        m_settings.offscreen = true;
        if (!m_window.Open(m_settings, error)) return false;
    }
    if (!m_renderer.Init(error)) return false;
    FitToWindow();
    m_app.m_onInput = [this] { ReadInput(); };
    m_app.m_onRender = [this](Scene& scene) { Render(scene); };
    m_app.m_onPresent = [this] { Present(); };
    m_last = std::chrono::steady_clock::now();
    return true;
}

void WindowedRunner::FitToWindow() {
    // The game sees only its own area: the screen size, the pointer and the view are its.
    const int w = m_window.DrawableWidth(), h = m_window.DrawableHeight();
    m_area = AppWindow::GameArea(w, h);
    Screen::Set(m_area.width, m_area.height, m_window.Dpi());
    // The window's insets, as far as they reach into the game's column.
    AppWindow::Insets in = m_window.SafeInsets();
    in.top += m_options.safeTop;
    in.right += m_options.safeRight;
    in.bottom += m_options.safeBottom;
    in.left += m_options.safeLeft;
    const float left = static_cast<float>(m_area.x), right = static_cast<float>(w - m_area.x - m_area.width);
    const float top = static_cast<float>(m_area.y), bottom = static_cast<float>(h - m_area.y - m_area.height);
    ScreenInsets::Set({in.top - top, in.right - right, in.bottom - bottom, in.left - left});
}

void WindowedRunner::ReadInput() {
    m_window.PollEvents(m_events);
    for (const WindowEvent& e : m_events) {
        // The area may change within one poll: a pointer after a resize is in the new one.
        const float ox = static_cast<float>(m_area.x), oy = static_cast<float>(m_area.y);
        switch (e.type) {
        case WindowEvent::Type::Close:
            m_closed = true;
            break;
        case WindowEvent::Type::Resized:
            FitToWindow();
            break;
        case WindowEvent::Type::FullscreenKey:
            m_window.ToggleFullscreen();
            FitToWindow();
            break;
        case WindowEvent::Type::PointerDown:
            Input::FeedPointer(PointerAction::Down, e.x - ox, e.y - oy, e.finger);
            break;
        case WindowEvent::Type::PointerMove:
            Input::FeedPointer(PointerAction::Move, e.x - ox, e.y - oy, e.finger);
            break;
        case WindowEvent::Type::PointerUp:
            Input::FeedPointer(PointerAction::Up, e.x - ox, e.y - oy, e.finger);
            break;
        case WindowEvent::Type::PointerCancel:
            Input::FeedPointer(PointerAction::Cancel, e.x - ox, e.y - oy, e.finger);
            break;
        case WindowEvent::Type::PointerLost:
            Input::CancelPointer();
            break;
        case WindowEvent::Type::KeyDown:
            Input::FeedKey(e.key);
            break;
        }
    }
}

void WindowedRunner::Render(Scene& scene) {
    // Not drawn, not swapped: the display shows the last picture again. A screenshot due now is
    // still taken of what there is.
    if (Application::PictureHeld() && !m_captureThisFrame) return;
    int w = m_window.DrawableWidth(), h = m_window.DrawableHeight();
    const Camera* camera = Camera::Main(scene);
    if (m_area.width < w || m_area.height < h) {
        Color bottom, top;
        MarginColors(scene, camera, bottom, top);
        m_renderer.PaintBackdrop(w, h, bottom, top);
    }
    BuildUIDrawList(scene, m_ui);
    // The advert network's banner and full-screen adverts cover the game's area, as on a phone.
    AdNetwork::Current().Draw(m_ui, m_area.width, m_area.height);
    m_renderer.SetViewportOrigin(m_area.x, h - m_area.y - m_area.height);
    m_renderer.Render(scene, camera, m_area.width, m_area.height, &m_ui);
    if (m_captureThisFrame) {
        m_renderer.ReadPixels(w, h, m_pixels);
        m_shotWidth = w;
        m_shotHeight = h;
        m_captured = true;
    }
    m_drawn = true;
}

void WindowedRunner::Present() {
    if (!m_drawn) return;
    m_drawn = false;
    m_window.SwapBuffers();
    // Offscreen the swap presents nothing and so never lets the driver retire a frame:
    // without this a long run grows by the frame's buffers every frame.
    if (m_settings.offscreen) m_renderer.Finish();
}

bool WindowedRunner::Frame() {
    if (m_closed || Application::QuitRequested()) return false;
    if (m_options.frames >= 0 && m_frame >= m_options.frames) return false;
    // Runs with a frame or time limit step by the target frame time, so that their frames (and
    // screenshots) come out the same on every machine; open-ended runs follow the clock.
    float dt = TargetFrameTime();
    if (!m_limited) {
        auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<float>(now - m_last).count();
        m_last = now;
    }
    if (m_options.seconds >= 0 && m_played >= m_options.seconds) return false;
    bool lastFrame = (m_options.frames >= 0 && m_frame + 1 == m_options.frames) ||
                     (m_options.seconds >= 0 && m_played + dt >= m_options.seconds);
    // Without a limit the last frame is not known in advance: keep each one.
    m_captureThisFrame = !m_options.screenshotPath.empty() && (lastFrame || !m_limited);
    m_app.StepFrame(dt);
    m_played += dt;
    ++m_frame;
    return true;
}

int WindowedRunner::Finish() {
    if (m_options.screenshotPath.empty()) return 0;
    if (!m_captured) {
        std::fprintf(stderr, "arcpark: no frame was rendered, so no screenshot was written\n");
        return 1;
    }
    std::string error;
    if (!Screenshot::WritePng(m_options.screenshotPath, m_shotWidth, m_shotHeight, m_pixels, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 1;
    }
    Log::Write("Screenshot written to " + m_options.screenshotPath);
    return 0;
}
