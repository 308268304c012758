#include "engine/app/App.h"
#include "engine/app/CommandLine.h"
#include "engine/app/WindowedRunner.h"
#include "engine/core/Log.h"
#include "engine/data/Prefab.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Preferences.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <cstdio>
#include <emscripten.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// The browser: the page turns its address into these arguments (web/arcpark.js), loads the saved
// store from IndexedDB before main runs, and calls Frame from its animation frame. main returns
// at once; the game lives on in the page.

namespace {

struct WebRun {
    LaunchSettings settings;
    App app;
    std::unique_ptr<WindowedRunner> runner;
    bool running = false;
};

WebRun* g_run = nullptr;

void SetStatus(const std::string& status) {
    EM_ASM(
        {
            if (Module.arcparkSetStatus) Module.arcparkSetStatus(UTF8ToString($0));
        },
        status.c_str());
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "arcpark: %s\n", message.c_str());
    SetStatus("error: " + message);
    emscripten_cancel_main_loop();
}

/// `address` resolved against the page's own address; empty stays empty (no settings).
std::string PageAddress(const std::string& address) {
    if (address.empty()) return address;
    const std::string script =
        "(function(a){try{return new URL(a, location.href).href}catch(e){return a}})(" +
        nlohmann::json(address).dump() + ")";
    return emscripten_run_script_string(script.c_str());
}

void Step(void*) {
    WebRun& run = *g_run;
    const double start = emscripten_get_now();
    const bool stepped = run.runner->Frame();
    // ?finish-frames: the frame is drawn before the next one starts, so the frame rate is the
    // rate of pictures actually made (bench/web_figures).
    EM_ASM({
        if (Module.arcparkFinishFrames && Module.arcparkGL) Module.arcparkGL.finish();
    });
    // For the figures of bench/web_figures: the milliseconds each frame's work took.
    EM_ASM(
        {
            if (Module.arcparkFrameDone) Module.arcparkFrameDone($0);
        },
        emscripten_get_now() - start);
    if (!stepped) {
        emscripten_cancel_main_loop();
        Shutdown();
        SetStatus("stopped");
        return;
    }
    if (!run.running) {
        run.running = true;
        SetStatus("running");
    }
}

/// What a test or a tool needs to know of the screen: the controls a press reaches now, the
/// banner, the insets and the game's column, in CSS pixels of the page.
std::string Layout() {
    nlohmann::json out;
    out["buttons"] = nlohmann::json::array();
    out["banner"] = nullptr;
    if (!g_run || !g_run->runner) return out.dump();
    const WindowedRunner& runner = *g_run->runner;
    const float perCss = runner.Window().WindowScale();
    const AppWindow::Area& area = runner.GameArea();
    auto rect = [&](float x, float y, float w, float h) {
        return nlohmann::json{{"x", (x + static_cast<float>(area.x)) / perCss},
                              {"y", (y + static_cast<float>(area.y)) / perCss},
                              {"w", w / perCss},
                              {"h", h / perCss}};
    };
    if (EventSystem* events = EventSystem::Current()) {
        for (const EventSystem::Pressable& p : events->Pressables()) {
            const Text* text = p.control->GetComponentInChildren<Text>();
            nlohmann::json b = rect(p.min.x, p.min.y, p.max.x - p.min.x, p.max.y - p.min.y);
            b["label"] =
                text && !text->GetText().empty() ? text->GetText() : p.control->GetSceneObject().Name();
            b["name"] = p.control->GetSceneObject().Name();
            out["buttons"].push_back(b);
        }
    }
    if (const float* banner = Input::CoveredArea(); banner[2] > 0 && banner[3] > 0)
        out["banner"] = rect(banner[0], banner[1], banner[2], banner[3]);
    const AppWindow::Insets& in = runner.Window().SafeInsets();
    out["insets"] = {{"top", in.top / perCss},
                     {"right", in.right / perCss},
                     {"bottom", in.bottom / perCss},
                     {"left", in.left / perCss}};
    out["screen"] = rect(0, 0, static_cast<float>(area.width), static_cast<float>(area.height));
    return out.dump();
}

} // namespace

extern "C" {
/// `window.arcpark.layout()`.
EMSCRIPTEN_KEEPALIVE const char* ArcParkLayout() {
    static std::string json;
    json = Layout();
    return json.c_str();
}

/// `window.arcpark.dumpPrefs()`: the same JSON as `arcpark --dump-prefs`.
EMSCRIPTEN_KEEPALIVE const char* ArcParkDumpPrefs() {
    static std::string json;
    std::string error;
    if (!Preferences::DumpFile(DataDir::Path(), json, error)) json = "{\"error\": \"" + error + "\"}";
    return json.c_str();
}
}

int RunArcPark(int argc, char** argv, const GameCommands& commands) {
    EM_ASM({ Module.arcparkMark("main"); });
    // The page has no threads: a level is read when it is loaded (the file is already local).
    Prefab::SetReadAheadThreads(false);
    g_run = new WebRun; // lives as long as the page
    WebRun& run = *g_run;
    if (int code = ParseCommandLine(argc, argv, run.settings); code != kGoOn) {
        Fail("the page's parameters were refused (exit code " + std::to_string(code) + ")");
        return code;
    }
    // A relative settings address means beside the page.
    if (!run.settings.remoteSettingsGiven && commands.remoteSettingsSource) {
        run.settings.remoteSettings = PageAddress(commands.remoteSettingsSource());
        run.settings.remoteSettingsGiven = true;
    }
    if (int code = Boot(run.settings, commands, &run.app); code != kGoOn) {
        Fail("the game could not start (exit code " + std::to_string(code) + "); the console has the reason");
        return code;
    }
    EM_ASM({ Module.arcparkMark("booted"); });
    run.runner = std::make_unique<WindowedRunner>(run.app, run.settings.run);
    std::string error;
    if (!run.runner->Open(error)) {
        Fail(error);
        return 1;
    }
    // 0 frames per second: the browser's animation frame paces the loop.
    emscripten_set_main_loop_arg(&Step, nullptr, 0, 0);
    return 0;
}
