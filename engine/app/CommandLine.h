#pragma once

#include "engine/app/ContentCheck.h"
#include "engine/app/LaunchSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Commands the game adds to the program; the engine knows them only through these hooks.
struct GameCommands {
    /// `--solve [--level N] [--jobs N] [--script FILE]`: level 0 means every level, jobs 0 one per
    /// core, an empty script none; returns the exit code.
    std::function<int(int level, int jobs, const std::string& script)> solve;
    /// `--check-content`: the game's own checks of its loaded scene.
    ContentCheck::GameCheck checkContent;
    /// The build's remote-settings address (empty for none), read once content is set;
    /// `--remote-settings` overrides it.
    std::function<std::string()> remoteSettingsSource;
    /// The build's analytics store address (empty: events stay in files); `--analytics-url`
    /// overrides it.
    std::function<std::string()> analyticsUrl;
    /// The build's public key for the analytics collector.
    std::function<std::string()> analyticsKey;
    /// `--simulate-players`: returns the exit code.
    std::function<int(const SimulationRequest&)> simulatePlayers;
};

/// The arcpark program: parses the command line, sets up the services and runs the game scene
/// headless or in a window. Returns the process exit code (README.md lists them).
int RunArcPark(int argc, char** argv, const GameCommands& commands = {});

class App;

/// Returned by the start-up steps below when the program goes on.
inline constexpr int kGoOn = -1;

/// Fills `settings` from the command line and checks it; kGoOn, or the exit code (help, usage
/// errors, with the message printed).
int ParseCommandLine(int argc, const char* const* argv, LaunchSettings& settings);
/// The end of each platform's ParseCommandLine: `--content` (checked, made the content root),
/// `--scene` found in it or as a file (empty: the default scene) and the data folder; kGoOn, or
/// the usage exit code with the message printed.
int SettleFolders(const std::string& contentDir, const std::string& scenePath, LaunchSettings& settings);
/// Runs a command that quits at once (`--version`, `--dump-prefs`, `--check-content`) and returns
/// its exit code; kGoOn for a run of the game or the solver.
int RunCommand(const LaunchSettings& settings, const GameCommands& commands);
/// Starts the services a run needs and builds the first scene into `app`, never waiting on the
/// network; kGoOn, or the exit code. The solver runs here and returns its code. Call Shutdown
/// afterwards in either case.
int Boot(LaunchSettings& settings, const GameCommands& commands, App* app);
/// Closes the services that outlive the scene: recording, sound, haptics, settings, the store.
void Shutdown();
/// Frames of exactly 1/60 s until a limit in the options or a quit; the exit code.
int RunHeadless(App& app, const RunOptions& options);
/// `code`, or the content exit code with its message when a level read during the run was broken.
int ContentFaultExit(int code);
/// Ends `--record`: `code`, or 1 when the recording did not all reach its file (a full disk).
int RecordingExit(int code);
