#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

/// The in-level display: the score, the stage progress and the skip-level button.
class GameUI : public Component {
public:
    Ref<Text> m_txtScore;
    Ref<SceneObject> m_btnSkip;

    /// Score text; the skip button shows once the level was restarted "skip_levels_num" times.
    void UpdateUI(int scores);
    /// Marks the stages before `currentLevel` complete and `currentLevel` in progress.
    void UpdateLevelState(int currentLevel);
    void HideSkipButton();
    /// The stage marked in progress by the latest `UpdateLevelState`.
    int CurrentStage() const { return m_currentStage; }

    void Start() override;
    static void Reflect(TypeBuilder<GameUI>& t);

private:
    int m_currentStage = 0;
};
