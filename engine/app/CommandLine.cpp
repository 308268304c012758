#include "engine/app/CommandLine.h"
#include "engine/app/LaunchSettings.h"

#include "engine/app/App.h"
#include "engine/app/ContentCheck.h"
#include "engine/app/RunOptions.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/AppWindow.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/FileReader.h"
#include "engine/platform/Haptics.h"
#include "engine/services/AdNetwork.h"
#include "engine/services/AdNetworkSettings.h"
#include "engine/services/EventOutbox.h"
#include "engine/services/Preferences.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/SimulatedAdNetwork.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultScene = "scenes/game.json";

/// Exit codes; README.md lists them.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitContent = 3;

int Usage(const std::string& message) {
    std::fprintf(stderr, "arcpark: %s\n", message.c_str());
    return kExitUsage;
}

/// `--scene`: an absolute path is a file; a relative one is looked for in the content folder
/// (a leading "content/" is the content folder itself), then as a file from here.
bool FindScene(const std::string& given, SceneSource& out, std::string& error) {
    std::error_code ec;
    fs::path path(given);
    if (path.is_absolute()) {
        if (!fs::exists(path, ec))
            return error = "--scene " + given + ": cannot be read (no such file)", false;
        out.file = path;
        return true;
    }
    std::string rel = given;
    if (rel.rfind("content/", 0) == 0 && !fs::exists(Content::Root() / rel, ec)) rel = rel.substr(8);
    std::string ignored;
    if (auto inContent = Content::Resolve(rel, ignored); inContent && fs::exists(*inContent, ec)) {
        out.contentPath = rel;
        return true;
    }
    if (fs::exists(path, ec)) {
        out.file = path;
        return true;
    }
    error = "--scene " + given + ": cannot be read (not in the content folder " + Content::Root().string() +
            " nor a file here)";
    return false;
}

bool BuildScene(const SceneSource& source, Scene& scene, std::string& error) {
    if (source.file.empty()) return SceneLoader::LoadScene(source.contentPath, scene, error);
    nlohmann::json doc;
    return Content::ReadJsonFile(source.file, doc, error) &&
           SceneLoader::LoadSceneJson(source.file.string(), doc, scene, error);
}

/// "T,R,B,L" in pixels, none negative.
bool ParseSafeArea(const std::string& text, RunOptions& o) {
    char c1 = 0, c2 = 0, c3 = 0;
    std::istringstream in(text);
    if (!(in >> o.safeTop >> c1 >> o.safeRight >> c2 >> o.safeBottom >> c3 >> o.safeLeft) || c1 != ',' ||
        c2 != ',' || c3 != ',' || in.peek() != EOF)
        return false;
    for (float v : {o.safeTop, o.safeRight, o.safeBottom, o.safeLeft})
        if (!std::isfinite(v) || v < 0 || v > 4096) return false;
    return true;
}

bool ParseWindowSize(const std::string& text, int& w, int& h) {
    char x = 0;
    std::istringstream in(text);
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 || h > 16384)
        return false;
    return in.peek() == EOF;
}

/// A local `--remote-settings` file: it must be there and be a regular one within the document's
/// size, else the player gets settings they did not ask for.
bool UsableSettingsFile(const std::string& source, std::string& error) {
    if (source.empty() || RemoteSettings::IsWebAddress(source)) return true;
    std::string why;
    if (FileReader::ReadRegular(source, RemoteSettings::kMaxDocumentBytes, why)) return true;
    error = "--remote-settings " + source + ": " + why;
    return false;
}

/// `--record`: a regular file or none yet. A pipe would hang the game on its first line and a
/// device (/dev/full) would lose the recording, so neither is opened.
bool UsableRecordFile(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    const char* what = S_ISDIR(st.st_mode)                          ? "is a folder, not a file"
                       : S_ISFIFO(st.st_mode)                       ? "is a pipe, not a regular file"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "is a device, not a regular file"
                                                                    : "is not a regular file";
    error = "--record " + path + ": " + what;
    return false;
}

/// Why `url` is no usable http(s) address, or empty. Only its shape is looked at: scheme, host
/// (a name, an IPv4 address or a bracketed IPv6 one) and port.
std::string WebAddressFault(std::string_view url) {
    if (!RemoteSettings::IsWebAddress(url)) return "is not an http:// or https:// address";
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "holds a space or a control character";
    std::string_view rest = url.substr(url.find("://") + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view port;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return "has an IPv6 address without its closing ']'";
        const std::string_view ip = authority.substr(1, close - 1);
        if (ip.empty() || ip.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
            return "has a malformed IPv6 address";
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return "has text after its IPv6 address";
        if (!after.empty()) port = after.substr(1);
    } else {
        const size_t colon = authority.find(':');
        const std::string_view host = authority.substr(0, colon);
        if (host.empty()) return "has no host";
        if (host.find_first_of("[]") != std::string_view::npos) return "has a malformed host";
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (colon != std::string_view::npos && port.empty()) return "has an empty port";
    }
    if (!port.empty() && (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
                          std::stoi(std::string(port)) > 65535))
        return "has a port that is not a number from 0 to 65535";
    return {};
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec);
}

/// The simulated ad network of an `--ads` file; false with a message naming the file and key.
bool ConfigureAds(const std::string& path, std::string& error) {
    std::string why;
    auto text = FileReader::ReadRegular(path, kMaxAdNetworkSettingsBytes, why);
    if (!text) return error = path + ": " + why, false;
    auto settings = ParseAdNetworkSettings(*text, path, error);
    if (!settings) return false;
    AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(*settings));
    return true;
}

} // namespace

int ParseCommandLine(int argc, const char* const* argv, LaunchSettings& out) {
    CLI::App cli{"Arc Park: drag to bend the arc, let go, park the car."};
    RunOptions& options = out.run;
    std::string scenePath;
    std::string contentDir, windowSize;
    bool version = false, solve = false, checkContent = false, dumpPrefs = false;
    int jobs = 0;
    SimulationRequest& simulation = out.simulation;
    std::string simulationShare;

    cli.add_flag("--headless", options.headless, "Run with no window, renderer or audio device");
    auto* secondsOption =
        cli.add_option("--seconds", options.seconds, "Quit after this many seconds of play");
    auto* framesOption = cli.add_option("--frames", options.frames, "Quit after this many frames");
    cli.add_option("--scene", scenePath,
                   "Scene file to run (default scenes/game.json in the content folder)");
    cli.add_option("--content", contentDir, "Content folder (scenes, prefabs, levels, sounds, fonts)");
    CLI::Option* dataDirOption =
        cli.add_option("--data-dir", out.dataDir, "Where saves, caches and analytics are kept");
    cli.add_option("--seed", out.seed, "Seed of the random numbers")->each([&](const std::string&) {
        out.seedGiven = true;
    });
    CLI::Option* remoteOption = cli.add_option(
        "--remote-settings", out.remoteSettings,
        "Remote settings: an http(s) address or a local file (default: the build's; \"\" for none)");
    CLI::Option* analyticsOption = cli.add_option(
        "--analytics-url", out.analyticsUrl,
        "Analytics store to deliver events to, an http(s) address (default: the build's; \"\" for none)");
    cli.add_option("--ads", out.adsSettings, "Settings of the simulated ad network (JSON)");
    CLI::Option* debugOption = cli.add_flag(
        "--debug", out.debug, "Debug build behaviour: log console, developer menu and developer log lines");
    cli.add_flag("--no-debug", out.noDebug,
                 "Release build behaviour in a debug build: rewarded videos play, no log console or "
                 "developer menu")
        ->excludes(debugOption);
    cli.add_option("--window", windowSize, "Window size in pixels, WxH (default 540x960)");
    std::string safeArea;
    cli.add_option("--safe-area", safeArea,
                   "Window edges to keep the interface clear of, as a phone's notch and home bar: "
                   "T,R,B,L in pixels");
    cli.add_option("--screenshot", options.screenshotPath,
                   "Write the last rendered frame as PNG (with --frames or --seconds)");
    cli.add_option("--input", options.inputScript, "Replay a script of timed pointer events");
    cli.add_option("--record", options.recordScript, "Record the pointer events of this session");
    auto* frameTimesOption =
        cli.add_option("--frame-times", options.frameTimesPath,
                       "Write each frame's main-thread time to this file: frame number and microseconds");
    cli.add_flag("--dump-prefs", dumpPrefs, "Print every stored preference as JSON and quit");
    cli.add_flag("--version", version, "Print the version and quit");
    cli.add_flag("--check-content", checkContent,
                 "Load every scene, template and level, print each problem and quit");
    cli.add_flag("--solve", solve, "Find a drag that parks every stage, print it and quit (headless)");
    auto* levelOption =
        cli.add_option("--level", out.solveLevel, "With --solve: only this level number (from 1)");
    auto* jobsOption = cli.add_option("--jobs", jobs,
                                      "With --solve: tries at once (default: one per core); with "
                                      "--simulate-players: processes at once (default 1)");
    auto* scriptOption =
        cli.add_option("--script", out.solveScript,
                       "With --solve --level N: write the answers as a pointer script for --input");
    auto* simulateOption =
        cli.add_option("--simulate-players", simulation.players,
                       "Play this many virtual players headless through the game and its analytics");
    auto* daysOption = cli.add_option("--days", simulation.days,
                                      "With --simulate-players: the days they may play on (default 7)");
    auto* solutionOption =
        cli.add_option("--solution", simulation.solution,
                       "With --simulate-players: a file of what --solve printed (default: solve first)");
    auto* shareOption =
        cli.add_option("--simulate-share", simulationShare,
                       "With --simulate-players: play only share K of J (K/J), as --jobs does");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // One line like every other refusal; CLI11's own codes start at 100, every wrong command
        // line is one code here.
        return Usage(std::string(e.what()) + " (arcpark --help lists the options)");
    }
    out.remoteSettingsGiven = remoteOption->count() > 0;
    if (version) {
        out.command = LaunchSettings::Command::Version;
        return kGoOn;
    }
    // The commands that each make a run of their own do not go together.
    const std::pair<bool, const char*> commandFlags[] = {{dumpPrefs, "--dump-prefs"},
                                                         {checkContent, "--check-content"},
                                                         {solve, "--solve"},
                                                         {simulateOption->count() > 0, "--simulate-players"}};
    const char* firstCommand = nullptr;
    for (const auto& [given, name] : commandFlags) {
        if (!given) continue;
        if (firstCommand) return Usage(std::string(firstCommand) + " and " + name + " are separate runs");
        firstCommand = name;
    }
    // An empty folder would quietly mean the default one, the player's own saves.
    if (dataDirOption->count() && out.dataDir.empty())
        return Usage("--data-dir needs a folder; leave the option out for the default one");
    if (secondsOption->count() && !(std::isfinite(options.seconds) && options.seconds >= 0))
        return Usage("--seconds expects a number of seconds, 0 or more");
    if (framesOption->count() && options.frames < 0)
        return Usage("--frames expects a number of frames, 0 or more");
    if (levelOption->count() && !solve) return Usage("--level works only with --solve");
    if (levelOption->count() && out.solveLevel < 1) return Usage("--level counts from 1");
    if (jobsOption->count() && !solve && !simulateOption->count())
        return Usage("--jobs works only with --solve or --simulate-players");
    if (jobsOption->count() && solve && jobs < 1) return Usage("--jobs expects 1 or more");
    if (solve) out.solveJobs = jobs;
    if (scriptOption->count() && !(solve && levelOption->count()))
        return Usage("--script works only with --solve --level N");
    if (scriptOption->count() && out.solveScript.empty()) return Usage("--script needs a file name");
    if (scriptOption->count()) {
        std::error_code ec;
        const fs::path folder = fs::absolute(out.solveScript, ec).parent_path();
        if (!fs::is_directory(folder, ec))
            return Usage("--script " + out.solveScript + ": the folder " + folder.string() +
                         " does not exist");
        if (fs::is_directory(out.solveScript, ec))
            return Usage("--script " + out.solveScript + " is a folder");
    }
    if (!simulateOption->count() && (daysOption->count() || solutionOption->count() || shareOption->count()))
        return Usage("--days, --solution and --simulate-share work only with --simulate-players");
    if (simulateOption->count()) {
        if (jobsOption->count()) simulation.jobs = jobs;
        if (simulation.players < 1) return Usage("--simulate-players expects a number of players, 1 or more");
        if (simulation.days < 1 || simulation.days > 3650) return Usage("--days expects 1 to 3650 days");
        if (simulation.jobs < 1 || simulation.jobs > 256) return Usage("--jobs expects 1 to 256 processes");
        if (shareOption->count()) {
            char slash = 0;
            std::istringstream in(simulationShare);
            if (!(in >> simulation.shareIndex >> slash >> simulation.shareCount) || slash != '/' ||
                simulation.shareCount < 1 || simulation.shareIndex < 0 ||
                simulation.shareIndex >= simulation.shareCount)
                return Usage("--simulate-share expects K/J with 0 <= K < J; got '" + simulationShare + "'");
        }
        if (out.seedGiven) simulation.seed = out.seed;
        for (int i = 0; i < argc; ++i)
            simulation.command.emplace_back(argv[i]);
        options.headless = true;
    }
    out.analyticsUrlGiven = analyticsOption->count() > 0;
    if (frameTimesOption->count() && (solve || simulateOption->count()))
        return Usage(
            "--frame-times works only with a run of the game, not with --solve or --simulate-players");
    if (frameTimesOption->count() && options.frameTimesPath.empty())
        return Usage("--frame-times needs a file name");
    for (const std::string* script : {&options.inputScript, &options.recordScript}) {
        if (!options.frameTimesPath.empty() && !script->empty() && SameFile(*script, options.frameTimesPath))
            return Usage("--frame-times names the file of --input or --record: it would be written over");
    }
    if (solve) options.headless = true;
    if (!options.screenshotPath.empty()) {
        if (options.headless)
            return Usage("--screenshot needs a rendered frame, so it cannot go with --headless or --solve; "
                         "without a display set SDL_VIDEODRIVER=offscreen");
        if (!framesOption->count() && !secondsOption->count())
            return Usage("--screenshot needs --frames N or --seconds S to know which frame to keep");
    }
    if (!options.inputScript.empty() && !options.recordScript.empty() &&
        SameFile(options.inputScript, options.recordScript))
        return Usage(
            "--record and --input name the same file: recording would erase the script before it is read");
    if (!windowSize.empty() && !ParseWindowSize(windowSize, options.windowWidth, options.windowHeight))
        return Usage("--window expects WxH, for example 540x960; got '" + windowSize + "'");
    if (!safeArea.empty() && !ParseSafeArea(safeArea, options))
        return Usage("--safe-area expects top,right,bottom,left in pixels, for example 47,0,34,0; got '" +
                     safeArea + "'");
    if (!contentDir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(contentDir, ec)) return Usage("--content '" + contentDir + "' is not a folder");
        Content::SetRoot(contentDir);
        if (scenePath.empty() && !fs::exists(Content::Root() / kDefaultScene, ec))
            return Usage("--content '" + contentDir + "' holds no " + kDefaultScene +
                         ": give the folder that holds scenes/, prefabs/ and levels/");
    }
    std::string error;
    if (scenePath.empty()) {
        out.scene.contentPath = kDefaultScene;
    } else if (!FindScene(scenePath, out.scene, error)) {
        return Usage(error);
    }
    if (!out.dataDir.empty()) DataDir::Set(out.dataDir);
    if (dumpPrefs) out.command = LaunchSettings::Command::DumpPrefs;
    if (checkContent) out.command = LaunchSettings::Command::CheckContent;
    if (solve) out.command = LaunchSettings::Command::Solve;
    if (simulateOption->count()) out.command = LaunchSettings::Command::Simulate;
    return kGoOn;
}

int RunCommand(const LaunchSettings& settings, const GameCommands& commands) {
    std::string error;
    switch (settings.command) {
    case LaunchSettings::Command::Version:
        std::printf("arcpark %s\n", ARCPARK_VERSION);
        return 0;
    case LaunchSettings::Command::DumpPrefs: {
        std::string json;
        // Only read: the folder is not made, nor checked for writing.
        const fs::path folder =
            settings.dataDir.empty() ? DataDir::DefaultPath() : fs::absolute(settings.dataDir);
        if (!Preferences::DumpFile(folder, json, error)) {
            std::fprintf(stderr, "arcpark: cannot read the preferences: %s\n", error.c_str());
            return kExitFailed;
        }
        std::printf("%s\n", json.c_str());
        return 0;
    }
    case LaunchSettings::Command::CheckContent: {
        ContentCheck::Options check;
        check.scene = settings.scene.contentPath;
        check.sceneFile = settings.scene.file;
        check.gameChecks = commands.checkContent;
        ContentCheck::Report report = ContentCheck::Run(check);
        for (const std::string& problem : report.problems)
            std::printf("%s\n", problem.c_str());
        std::fflush(stdout);
        if (!report.problems.empty()) {
            std::fprintf(stderr, "arcpark: %zu problem%s in the content folder %s\n", report.problems.size(),
                         report.problems.size() == 1 ? "" : "s", Content::Root().string().c_str());
            return kExitFailed;
        }
        std::fprintf(stderr, "arcpark: content is sound: %d files checked in %s\n", report.filesChecked,
                     Content::Root().string().c_str());
        return 0;
    }
    case LaunchSettings::Command::Solve:
    case LaunchSettings::Command::Simulate:
    case LaunchSettings::Command::Play:
        break;
    }
    return kGoOn;
}

int Boot(LaunchSettings& settings, const GameCommands& commands, App* app) {
    const RunOptions& options = settings.run;
    std::string error;
    if (!options.inputScript.empty() && !Input::StartReplay(options.inputScript, error)) return Usage(error);
    if (settings.remoteSettingsGiven && !UsableSettingsFile(settings.remoteSettings, error))
        return Usage(error);
    if (!settings.analyticsUrlGiven && commands.analyticsUrl) settings.analyticsUrl = commands.analyticsUrl();
    // The address is not echoed: it may carry the store's credentials.
    if (const std::string fault = settings.analyticsUrl.empty() ? "" : WebAddressFault(settings.analyticsUrl);
        !fault.empty())
        return Usage(
            std::string(settings.analyticsUrlGiven ? "--analytics-url" : "AnalyticsUrl of the build") + " (" +
            std::to_string(settings.analyticsUrl.size()) + " characters) " + fault);
    // Before anything opens a device: an open-ended window nobody can see is refused in one line.
    if (!options.headless && RunWindowedCannotBeSeen(options)) {
        std::fprintf(stderr, "arcpark: %s\n", kNoDisplayMessage);
        return kExitFailed;
    }
    DataDir::Path(); // says once when progress cannot be kept
    // One game per data folder: a second copy would write over the first one's progress. The
    // solver keeps its own folders; the jobs of a player simulation share their parent's.
    const bool ownsFolder =
        settings.command == LaunchSettings::Command::Play ||
        (settings.command == LaunchSettings::Command::Simulate && settings.simulation.shareCount == 1);
    if (ownsFolder && DataDir::IsWritable()) {
        bool running = false;
        if (!DataDir::Lock(running, error)) {
            if (running) {
                std::fprintf(stderr, "arcpark: Arc Park is already running with this data folder (%s)\n",
                             DataDir::Path().c_str());
                // Started from the desktop's menu, the player sees no terminal; a timed or
                // headless run is a tool's, which must not wait on a dialog.
                if (!options.headless && options.frames < 0 && options.seconds < 0)
                    AppWindow::ShowNotice("Arc Park", "Arc Park is already running with this data folder.");
                return kExitFailed;
            }
            Log::Write("Data folder " + DataDir::Path().string() + ": " + error +
                       "; a second copy of the game could write over this one's progress");
        }
    }
    if (!settings.adsSettings.empty() && !ConfigureAds(settings.adsSettings, error))
        return Usage("--ads " + error);
    if (!settings.remoteSettingsGiven && commands.remoteSettingsSource)
        settings.remoteSettings = commands.remoteSettingsSource();
    // With no address this still loads the cached copy; a local file is read here, so its values
    // are in use from the first frame on.
    EventOutbox::Settings delivery;
    delivery.sender.url = settings.analyticsUrl;
    if (commands.analyticsKey) delivery.sender.key = commands.analyticsKey();
    EventOutbox::Start(delivery);
    RemoteSettings::Start(settings.remoteSettings);
    if (!options.recordScript.empty() && (!UsableRecordFile(options.recordScript, error) ||
                                          !Input::StartRecording(options.recordScript, error)))
        return Usage(error);
    if (options.headless) {
        AudioBackend::UseSilent();
    } else {
        AudioBackend::OpenDevice(error); // logs and stays silent when there is no device
        Haptics::Init();
    }
    if (settings.debug) Application::SetDebugBuild(true);
    if (settings.noDebug) Application::SetDebugBuild(false);
    Log::SetDeveloperLines(settings.debug);
    if (settings.seedGiven) Random::Seed(settings.seed);
    // The game's own area of that window, as the windowed runner will give it.
    const AppWindow::Area area = AppWindow::GameArea(options.windowWidth, options.windowHeight);
    Screen::Set(area.width, area.height, 160);
    Time::Reset();
    if (settings.command == LaunchSettings::Command::Solve) {
        if (!commands.solve) {
            std::fprintf(stderr, "arcpark: this program has no level solver\n");
            return kExitUsage;
        }
        return commands.solve(settings.solveLevel, settings.solveJobs, settings.solveScript);
    }
    if (settings.command == LaunchSettings::Command::Simulate) {
        if (!commands.simulatePlayers) {
            std::fprintf(stderr, "arcpark: this program has no player simulation\n");
            return kExitUsage;
        }
        return commands.simulatePlayers(settings.simulation);
    }
    if (!options.frameTimesPath.empty() && !app->WriteFrameTimes(options.frameTimesPath, error))
        return Usage("--frame-times " + error);
    const SceneSource scene = settings.scene;
    if (!app->Start([scene](Scene& s, std::string& err) { return BuildScene(scene, s, err); }, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return kExitContent;
    }
    return kGoOn;
}

void Shutdown() {
    Prefab::DropReadAhead();
    Input::StopRecording();
    AudioBackend::Shutdown();
    Haptics::Shutdown();
    RemoteSettings::Shutdown();
    EventOutbox::Shutdown();
    Preferences::Close();
    DataDir::Unlock();
}

int RunHeadless(App& app, const RunOptions& options) {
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

int ContentFaultExit(int code) {
    // A template read only when it was needed (the next level) can still turn out broken.
    if (Application::ContentFault().empty()) return code;
    std::fprintf(stderr, "arcpark: %s\n", Application::ContentFault().c_str());
    return kExitContent;
}

int RecordingExit(int code) {
    if (Input::StopRecording() || code != 0) return code;
    return kExitFailed;
}
