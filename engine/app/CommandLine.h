#pragma once

#include <functional>
#include <string>

/// Commands the game adds to the program; the engine knows them only through these hooks.
struct GameCommands {
    /// `--solve [--level N]`: level 0 means every level; returns the exit code.
    std::function<int(int level)> solve;
    /// The build's remote-settings address (empty for none), read once content is set;
    /// `--remote-settings` overrides it.
    std::function<std::string()> remoteSettingsSource;
};

/// The arcpark program: parses the command line, sets up the services and runs the game scene
/// headless or in a window. Returns the process exit code.
int RunArcPark(int argc, char** argv, const GameCommands& commands = {});
