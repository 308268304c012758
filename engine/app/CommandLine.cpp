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

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultScene = "scenes/game.json";

/// Exit codes; README.md lists them.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Used when the first scene cannot be built or a template turns out broken later; problems found
// by --check-content end with kExitFailed instead.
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
        // The return below assigns the message first and then yields false through the comma
        // operator.
        if (!fs::exists(path, ec))
            return error = "--scene " + given + ": cannot be read (no such file)", false;
        out.file = path;
        return true;
    }
    std::string rel = given;
    // The prefix stays if the content folder really holds such a path; otherwise
    // content/scenes/a.json becomes scenes/a.json, 8 characters shorter.
    if (rel.rfind("content/", 0) == 0 && !fs::exists(Content::Root() / rel, ec)) rel = rel.substr(8);
    // A name that Resolve refuses is no error yet: it may still be a file seen from the current
    // folder.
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

// An empty file path means the scene lies in the content folder; FindScene sets just one of the
// two fields.
bool BuildScene(const SceneSource& source, Scene& scene, std::string& error) {
    if (source.file.empty()) return SceneLoader::LoadScene(source.contentPath, scene, error);
    nlohmann::json doc;
    return Content::ReadJsonFile(source.file, doc, error) &&
           SceneLoader::LoadSceneJson(source.file.string(), doc, scene, error);
}

/// A local `--remote-settings` file: it must be there and be a regular one within the document's
/// size, else the player gets settings they did not ask for.
bool UsableSettingsFile(const std::string& source, std::string& error) {
    if (source.empty() || RemoteSettings::IsWebAddress(source)) return true;
    std::string why;
    // The text read is dropped. This is a trial, so that a bad file is refused before
    // RemoteSettings::Start gets it.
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

/// The simulated ad network of an `--ads` file; false with a message naming the file and key.
bool ConfigureAds(const std::string& path, std::string& error) {
    std::string why;
    auto text = FileReader::ReadRegular(path, kMaxAdNetworkSettingsBytes, why);
    if (!text) return error = path + ": " + why, false;
    auto settings = ParseAdNetworkSettings(*text, path, error);
    if (!settings) return false;
    // Replaced only once the file has been read and parsed, so a bad file leaves the current
    // network in place.
    AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(*settings));
    return true;
}

} // namespace

int SettleFolders(const std::string& contentDir, const std::string& scenePath, LaunchSettings& out) {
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
    return kGoOn;
}

// Carries out the commands that print and quit. What was asked for goes to stdout, closing remarks
// and errors to stderr, so the output can be piped. Solve, Simulate and Play need what Boot sets
// up and come back as kGoOn.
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
        // Puts the problems ahead of the stderr line below when both streams end in one place and
        // stdout is buffered.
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

// A frame count wins over seconds when both are given; with neither, frames run until the game
// asks to quit. 0 is a real limit and runs no frame. With frames of 1/60 s, 2 seconds give 120.5,
// cut to 120 frames. A quit request also ends the limited runs early.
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

// Takes the code a run ended with. A recorded content fault is printed and replaces that code,
// even a 0; otherwise the code passes through.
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
