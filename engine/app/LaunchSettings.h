#pragma once

#include "engine/app/RunOptions.h"

#include <filesystem>
#include <string>

/// Where the scene to run comes from: a content path, or a file of its own.
struct SceneSource {
    std::string contentPath;    ///< under the content folder, or empty
    std::filesystem::path file; ///< a file outside the content folder, or empty
};

/// Everything a start of the program was asked for, from the command line on the desktop or the
/// page's address in the browser.
struct LaunchSettings {
    enum class Command { Play, Version, DumpPrefs, CheckContent, Solve };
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
    int solveLevel = 0; ///< 0: every level
};
