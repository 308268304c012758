#pragma once

#include "engine/app/RunOptions.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// Where the scene to run comes from: a content path, or a file of its own.
struct SceneSource {
    std::string contentPath;    ///< under the content folder, or empty
    std::filesystem::path file; ///< a file outside the content folder, or empty
};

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

/// Everything a start of the program was asked for, from the command line on the desktop or the
/// page's address in the browser.
struct LaunchSettings {
    enum class Command { Play, Version, DumpPrefs, CheckContent, Solve, Simulate };
    Command command = Command::Play;
    RunOptions run;
    SceneSource scene;
    std::string dataDir;
    std::string remoteSettings;
    bool remoteSettingsGiven = false; ///< else the build's address is used
    std::string adsSettings;
    unsigned seed = 0;
    bool seedGiven = false;
    bool debug = false;
    bool noDebug = false;
    std::string analyticsUrl;
    bool analyticsUrlGiven = false; ///< else the build's address is used
    int solveLevel = 0;             ///< 0: every level
    int solveJobs = 0;              ///< 0: one per core
    std::string solveScript;        ///< where `--script` writes the answers, or empty
    SimulationRequest simulation;
};
