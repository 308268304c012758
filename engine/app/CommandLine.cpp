#include "engine/app/CommandLine.h"

#include "engine/app/App.h"
#include "engine/app/RunOptions.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/AdNetworkSettings.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/RemoteSettings.h"
#include "engine/platform/SimulatedAdNetwork.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

/// A scene named on the command line: a file as given when it exists, else a path under the
/// content folder (a leading "content/" is taken as the content folder itself).
bool BuildScene(const std::string& scenePath, Scene& scene, std::string& error) {
    std::error_code ec;
    if (fs::is_regular_file(scenePath, ec)) {
        std::ifstream in(scenePath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) return error = scenePath + ": cannot be read", false;
        return SceneLoader::LoadSceneText(scenePath, text.str(), scene, error);
    }
    std::string rel = scenePath;
    if (rel.rfind("content/", 0) == 0) rel = rel.substr(8);
    return SceneLoader::LoadScene(rel, scene, error);
}

bool ParseWindowSize(const std::string& text, int& w, int& h) {
    char x = 0;
    std::istringstream in(text);
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 || h > 16384)
        return false;
    return in.peek() == EOF;
}

/// The simulated ad network of an `--ads` file; false with a message naming the file and key.
bool ConfigureAds(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = path + ": cannot be read", false;
    std::string text(kMaxAdNetworkSettingsBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return error = path + ": cannot be read", false;
    text.resize(static_cast<size_t>(in.gcount()));
    auto settings = ParseAdNetworkSettings(text, path, error);
    if (!settings) return false;
    AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(*settings));
    return true;
}

} // namespace

int RunArcPark(int argc, char** argv, const GameCommands& commands) {
    CLI::App cli{"Arc Park: drag to bend the arc, let go, park the car."};
    RunOptions options;
    std::string scenePath = "content/scenes/game.json";
    std::string contentDir, dataDir, remoteSettings, windowSize, adsSettings;
    unsigned seed = 0;
    bool seedGiven = false, debug = false, dumpPrefs = false, version = false, solve = false;
    int solveLevel = 0;

    cli.add_flag("--headless", options.headless, "Run with no window, renderer or audio device");
    cli.add_option("--seconds", options.seconds, "Quit after this many seconds of play");
    cli.add_option("--frames", options.frames, "Quit after this many frames");
    cli.add_option("--scene", scenePath, "Scene file to run")->capture_default_str();
    cli.add_option("--content", contentDir, "Content folder (scenes, prefabs, levels, sounds, fonts)");
    cli.add_option("--data-dir", dataDir, "Where saves, caches and analytics are kept");
    cli.add_option("--seed", seed, "Seed of the random numbers")->each([&](const std::string&) {
        seedGiven = true;
    });
    CLI::Option* remoteOption = cli.add_option(
        "--remote-settings", remoteSettings,
        "Remote settings: an http(s) address or a local file (default: the build's; \"\" for none)");
    cli.add_option("--ads", adsSettings, "Settings of the simulated ad network (JSON)");
    cli.add_flag("--debug", debug, "Debug build behaviour: log console and developer menu");
    cli.add_option("--window", windowSize, "Window size in pixels, WxH (default 540x960)");
    cli.add_option("--screenshot", options.screenshotPath, "Write the last rendered frame as PNG");
    cli.add_option("--input", options.inputScript, "Replay a script of timed pointer events");
    cli.add_option("--record", options.recordScript, "Record the pointer events of this session");
    cli.add_flag("--dump-prefs", dumpPrefs, "Print every stored preference as JSON and quit");
    cli.add_flag("--version", version, "Print the version and quit");
    cli.add_flag("--solve", solve, "Find a drag that parks every stage, print it and quit (headless)");
    cli.add_option("--level", solveLevel, "With --solve: only this level number (from 1)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (solve) options.headless = true;
    if (version) {
        std::printf("arcpark %s\n", ARCPARK_VERSION);
        return 0;
    }
    if (!windowSize.empty() && !ParseWindowSize(windowSize, options.windowWidth, options.windowHeight)) {
        std::fprintf(stderr, "arcpark: --window expects WxH, for example 540x960; got '%s'\n",
                     windowSize.c_str());
        return 2;
    }
    if (!contentDir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(contentDir, ec)) {
            std::fprintf(stderr, "arcpark: --content '%s' is not a folder\n", contentDir.c_str());
            return 2;
        }
        Content::SetRoot(contentDir);
    }
    std::string error;
    if (!dataDir.empty()) DataDir::Set(dataDir);
    if (dumpPrefs) {
        if (!Preferences::Open(DataDir::Path())) return 1;
        std::printf("%s\n", Preferences::DumpJson().c_str());
        Preferences::Close();
        return 0;
    }
    if (!adsSettings.empty() && !ConfigureAds(adsSettings, error)) {
        std::fprintf(stderr, "arcpark: --ads %s\n", error.c_str());
        return 2;
    }
    if (remoteOption->count() == 0 && commands.remoteSettingsSource)
        remoteSettings = commands.remoteSettingsSource();
    // With no address this still loads the cached copy.
    RemoteSettings::Start(remoteSettings);
    // Services that outlive the scene are closed on every way out.
    struct Services {
        ~Services() {
            Input::StopRecording();
            AudioBackend::Shutdown();
            Haptics::Shutdown();
            RemoteSettings::Shutdown();
            Preferences::Close();
        }
    } services;
    if (!options.inputScript.empty() && !Input::StartReplay(options.inputScript, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 2;
    }
    if (!options.recordScript.empty() && !Input::StartRecording(options.recordScript, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 2;
    }
    if (options.headless) {
        AudioBackend::UseSilent();
    } else {
        AudioBackend::OpenDevice(error); // logs and stays silent when there is no device
        Haptics::Init();
    }
    if (debug) Application::SetDebugBuild(true);
    if (seedGiven) Random::Seed(seed);
    Screen::Set(options.windowWidth, options.windowHeight, 160);
    Time::Reset();
    if (solve) {
        if (!commands.solve) {
            std::fprintf(stderr, "arcpark: this program has no level solver\n");
            return 2;
        }
        return commands.solve(solveLevel);
    }

    App app;
    if (!app.Start([&](Scene& scene, std::string& err) { return BuildScene(scenePath, scene, err); },
                   error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 1;
    }
    if (!options.headless) return RunWindowed(app, options);

    Time::UseSimulatedRealtime(true);
    if (options.frames >= 0) {
        app.RunFrames(options.frames);
    } else if (options.seconds >= 0) {
        app.RunFor(options.seconds);
    } else {
        while (!Application::QuitRequested())
            app.StepFrame(App::kHeadlessFrameTime);
    }
    return 0;
}
