#pragma once

#include "engine/core/Scene.h"

#include <string>
#include <vector>

/// What the game needs of its loaded scene beyond what the loader checks: an asset container,
/// level templates with a controller and at least one stage each, and the car template.
class GameContentCheck {
public:
    static void Run(const Scene& scene, std::vector<std::string>& problems);
};
