/*
 * Looks through a loaded scene for the content the level code depends on and adds one readable
 * line to the caller's list for each gap. It goes from the asset container to its level templates,
 * then to each template's controller and stages. Only a missing container ends the run; a faulty
 * level is reported and skipped, so one pass covers the remaining levels too.
 */
#include "game/GameContentCheck.h"

#include "game/AssetContainer.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

void GameContentCheck::Run(const Scene& scene, std::vector<std::string>& problems) {
    const AssetContainer* assets = scene.FindObjectOfType<AssetContainer>(true);
    if (!assets) {
        problems.push_back("the game scene has no AssetContainer, so it has no levels");
        return;
    }
    const std::string owner = "AssetContainer on '" + assets->GetSceneObject().Name() + "'";
    if (!assets->m_hero) problems.push_back(owner + ": m_hero: no car template");
    if (assets->m_levels.empty()) problems.push_back(owner + ": m_levels: no level templates");
    for (size_t i = 0; i < assets->m_levels.size(); ++i) {
        if (!assets->m_levels[i]) {
            problems.push_back(owner + ": m_levels/" + std::to_string(i) + ": no template");
            continue;
        }
        // The game reads a level only when it is played: here every one is read.
        std::string error;
        const auto level = assets->m_levels[i].Get(error);
        if (!level) {
            problems.push_back(error);
            continue;
        }
        const LevelController* controller = level->Root().GetComponent<LevelController>();
        // The number in the message counts from 1, as stored levels do: index 0 is reported as
        // level 1, matching the (level - 1) in Game::GetLevelNum.
        if (!controller) {
            problems.push_back(level->Path() + ": the root carries no LevelController (level " +
                               std::to_string(i + 1) + ")");
            continue;
        }
        if (controller->m_levelParts.empty())
            problems.push_back(level->Path() + ": m_levelParts: a level needs at least one stage");
        for (size_t p = 0; p < controller->m_levelParts.size(); ++p) {
            if (!controller->m_levelParts[p].Get())
                problems.push_back(level->Path() + ": m_levelParts/" + std::to_string(p) + ": no stage");
        }
    }
}
