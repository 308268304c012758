#pragma once

#include "engine/app/ContentCheck.h"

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
    /// The build's analytics store address (empty: events stay in files); `--analytics-url`
    /// overrides it.
    std::function<std::string()> analyticsUrl;
};

/// The arcpark program: parses the command line, sets up the services and runs the game scene
/// headless or in a window. Returns the process exit code (README.md lists them).
int RunArcPark(int argc, char** argv, const GameCommands& commands = {});
