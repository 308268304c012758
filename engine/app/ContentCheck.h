#pragma once

#include "engine/core/Scene.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/// `arcpark --check-content`: loads every scene, template and material in the content folder as
/// the game would, so that every reference in them is resolved, and collects each fault as
/// `file:/json/pointer: message`. Runs no hooks and touches no stored data.
class ContentCheck {
public:
    /// The game's own checks of its scene after it loaded (levels it lists, parts they need).
    using GameCheck = std::function<void(const Scene& scene, std::vector<std::string>& problems)>;

    struct Options {
        std::string scene;               ///< the scene the game runs, under the content folder
        std::filesystem::path sceneFile; ///< or a file outside it
        GameCheck gameChecks;            ///< run on that scene when it loads
    };
    struct Report {
        std::vector<std::string> problems;
        int filesChecked = 0;
    };

    static Report Run(const Options& options);
};
