#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <vector>

/// The display over the play: the score, the level numbers at the ends of the progress bar with
/// one marker per stage, and the skip-level button that wiggles now and then.
class GameUI : public Component {
public:
    static GameUI* Instance() { return s_instance.Get(); }

    Ref<Text> m_txtScore;
    Ref<SceneObject> m_checkPoint;
    Ref<SceneObject> m_progressBarRoot;
    Ref<SceneObject> m_levelSignCurrent;
    Ref<SceneObject> m_levelSignNext;
    Ref<SceneObject> m_btnSkip;
    Ref<Text> m_txtCurrentLevel;
    Ref<Text> m_txtNextLevel;
    Ref<Image> m_imgProgressBar;
    std::vector<Ref<SceneObject>> m_LevelCheckPoint; ///< the bar's markers, one per stage

    /// Score text; the skip button shows once the level was restarted "skip_levels_num" times.
    void UpdateUI(int scores);
    /// Rebuilds the bar for the loaded level.
    void NewProgressBar();
    /// Markers before `currentLevel` complete, at it in progress, after it empty; 0 rebuilds first.
    void UpdateLevelState(int currentLevel);
    void HideSkipButton();
    void SkipBtnAnim();
    /// Width and height of each marker on a bar of `stages` markers: the template's size, smaller
    /// when the markers would touch.
    float MarkerSide(int stages) const;

    void Awake() override;
    void Start() override;
    static void Reflect(TypeBuilder<GameUI>& t);

    static constexpr float kBarWidth = 400;     ///< canvas units
    static constexpr float kMarkersSpan = 264;  ///< canvas units shared by the markers
    static constexpr float kMarkerGap = 6;      ///< canvas units kept between neighbouring markers
    static constexpr float kWiggleEvery = 8.0f; ///< seconds

private:
    static inline Ref<GameUI> s_instance;
};
