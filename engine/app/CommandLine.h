#pragma once

#include "engine/app/ContentCheck.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// `--simulate-players N [--days D] [--jobs J] [--seed S] [--solution FILE]`.
struct SimulationRequest {
    int players = 0;
    int days = 7;
    int jobs = 1;
    uint32_t seed = 1;
    std::string solution; ///< what `--solve` printed; empty: solve first
    int shareIndex = 0;   ///< this process plays the players with index % shareCount == shareIndex
    int shareCount = 1;
    std::vector<std::string> command; ///< this command line, to start the other jobs with
};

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
    /// `--simulate-players`: returns the exit code.
    std::function<int(const SimulationRequest&)> simulatePlayers;
};

/// The arcpark program: parses the command line, sets up the services and runs the game scene
/// headless or in a window. Returns the process exit code (README.md lists them).
int RunArcPark(int argc, char** argv, const GameCommands& commands = {});
