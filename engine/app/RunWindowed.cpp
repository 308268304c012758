#include "engine/app/App.h"
#include "engine/app/RunOptions.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialProperty.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

/// Restores the app's platform hooks when the run ends, whatever way it ends.
struct HookGuard {
    App& app;
    ~HookGuard() {
        app.m_onInput = nullptr;
        app.m_onRender = nullptr;
    }
};

} // namespace

bool RunWindowedCannotBeSeen(const RunOptions& options) {
    return !DriverChosen() && AppWindow::NoDisplay() && !Limited(options);
}

int RunWindowed(App& app, const RunOptions& options) {
    if (RunWindowedCannotBeSeen(options)) {
        std::fprintf(stderr, "arcpark: %s\n", kNoDisplayMessage);
        return 1;
    }
    AppWindow window;
    AppWindow::Settings settings;
    settings.width = options.windowWidth;
    settings.height = options.windowHeight;
    settings.offscreen = OffscreenWanted(options);
    std::string error;
    if (!window.Open(settings, error)) {
        // A screenshot can still be taken without a display.
        if (settings.offscreen || options.screenshotPath.empty()) {
            std::fprintf(stderr, "arcpark: %s\n", error.c_str());
            return 1;
        }
        settings.offscreen = true;
        if (!window.Open(settings, error)) {
            std::fprintf(stderr, "arcpark: %s\n", error.c_str());
            return 1;
        }
    }
    GLRenderer renderer;
    if (!renderer.Init(error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 1;
    }
    // The game sees only its own area: the screen size, the pointer and the view are its.
    AppWindow::Area area;
    auto fitToWindow = [&] {
        area = AppWindow::GameArea(window.DrawableWidth(), window.DrawableHeight());
        Screen::Set(area.width, area.height, window.Dpi());
    };
    fitToWindow();

    bool closed = false;
    bool captureThisFrame = false;
    bool captured = false;
    std::vector<WindowEvent> events;
    UIDrawList ui;
    std::vector<uint8_t> pixels;
    int shotWidth = 0, shotHeight = 0;
    HookGuard guard{app};

    app.m_onInput = [&] {
        window.PollEvents(events);
        for (const WindowEvent& e : events) {
            switch (e.type) {
            case WindowEvent::Type::Close:
                closed = true;
                break;
            case WindowEvent::Type::Resized:
                fitToWindow();
                break;
            case WindowEvent::Type::FullscreenKey:
                window.ToggleFullscreen();
                fitToWindow();
                break;
            case WindowEvent::Type::PointerDown:
                Input::FeedPointer(PointerAction::Down, e.x - static_cast<float>(area.x),
                                   e.y - static_cast<float>(area.y), e.finger);
                break;
            case WindowEvent::Type::PointerMove:
                Input::FeedPointer(PointerAction::Move, e.x - static_cast<float>(area.x),
                                   e.y - static_cast<float>(area.y), e.finger);
                break;
            case WindowEvent::Type::PointerUp:
                Input::FeedPointer(PointerAction::Up, e.x - static_cast<float>(area.x),
                                   e.y - static_cast<float>(area.y), e.finger);
                break;
            case WindowEvent::Type::KeyDown:
                Input::FeedKey(e.key);
                break;
            }
        }
    };
    app.m_onRender = [&](Scene& scene) {
        int w = window.DrawableWidth(), h = window.DrawableHeight();
        const Camera* camera = Camera::Main(scene);
        if (area.width < w || area.height < h) {
            Color bottom, top;
            MarginColors(scene, camera, bottom, top);
            renderer.PaintBackdrop(w, h, bottom, top);
        }
        BuildUIDrawList(scene, ui);
        // The advert network's banner and full-screen adverts cover the game's area, as on a phone.
        AdNetwork::Current().Draw(ui, area.width, area.height);
        renderer.SetViewportOrigin(area.x, h - area.y - area.height);
        renderer.Render(scene, camera, area.width, area.height, &ui);
        if (captureThisFrame) {
            renderer.ReadPixels(w, h, pixels);
            shotWidth = w;
            shotHeight = h;
            captured = true;
        }
        window.SwapBuffers();
        // Offscreen the swap presents nothing and so never lets the driver retire a frame:
        // without this a long run grows by the frame's buffers every frame.
        if (settings.offscreen) renderer.Finish();
    };

    // Runs with a frame or time limit step by the target frame time, so that their frames (and
    // screenshots) come out the same on every machine; open-ended runs follow the clock.
    const bool limited = options.frames >= 0 || options.seconds >= 0;
    auto frameTime = [] {
        int fps = Application::TargetFrameRate();
        return fps > 0 ? 1.0f / static_cast<float>(fps) : App::kHeadlessFrameTime;
    };
    // Limited runs (screenshots, timed checks) read real time off the frame clock, like headless
    // runs, so that real-time waits land on the same frames every time.
    if (limited) Time::UseSimulatedRealtime(true);
    struct RealtimeGuard {
        bool active;
        ~RealtimeGuard() {
            if (active) Time::UseSimulatedRealtime(false);
        }
    } realtimeGuard{limited};
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double played = 0;
    for (int frame = 0; !closed && !Application::QuitRequested(); ++frame) {
        if (options.frames >= 0 && frame >= options.frames) break;
        float dt = frameTime();
        if (!limited) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        if (options.seconds >= 0 && played >= options.seconds) break;
        bool lastFrame = (options.frames >= 0 && frame + 1 == options.frames) ||
                         (options.seconds >= 0 && played + dt >= options.seconds);
        // Without a limit the last frame is not known in advance: keep each one.
        captureThisFrame = !options.screenshotPath.empty() && (lastFrame || !limited);
        auto start = Clock::now();
        app.StepFrame(dt);
        played += dt;
        // Pace to the target rate; with vsync the swap has mostly waited already.
        int fps = Application::TargetFrameRate();
        if (!limited && fps > 0) {
            auto due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(due);
        }
    }

    if (!options.screenshotPath.empty()) {
        if (!captured) {
            std::fprintf(stderr, "arcpark: no frame was rendered, so no screenshot was written\n");
            return 1;
        }
        if (!Screenshot::WritePng(options.screenshotPath, shotWidth, shotHeight, pixels, error)) {
            std::fprintf(stderr, "arcpark: %s\n", error.c_str());
            return 1;
        }
        Log::Write("Screenshot written to " + options.screenshotPath);
    }
    return 0;
}
