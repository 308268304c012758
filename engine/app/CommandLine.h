#pragma once

#include "engine/app/ContentCheck.h"
#include "engine/app/LaunchSettings.h"

#include <functional>
#include <string>

/// Commands the game adds to the program; the engine knows them only through these hooks.
struct GameCommands {
    /// `--solve [--level N]`: level 0 means every level; returns the exit code.
    std::function<int(int level)> solve;
    /// `--check-content`: the game's own checks of its loaded scene.
    ContentCheck::GameCheck checkContent;
    /// The build's remote-settings address (empty for none), read once content is set;
    /// `--remote-settings` overrides it.
    std::function<std::string()> remoteSettingsSource;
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
