#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"
#include "game/LevelPreloader.h"

#include <cstdint>

class LevelController;

/// The driver of the game scene: loads the stored level, turns press and release on the play area
/// into aiming and shots, and records each stage's outcome in the progress store and analytics.
class Game : public Component {
public:
    static Game* Instance() { return s_instance.Get(); }

    Ref<SceneObject> m_ui; ///< the interface whose controller shows this driver's windows
    Ref<LevelController> m_levelController;
    Ref<SceneObject> m_level;
    float m_accuracy = 5.0f; ///< parking radius, world units
    bool m_isPressed = false;
    bool m_gameOver = false;
    int m_coinPerLevel = 20;
    int m_coinPerCollect = 1;

    /// Raised on a press in play (the interface puts the main menu away).
    static inline Signal<Game&> Pressed;
    /// Raised as a level is won: the next level's number and the coins the level paid.
    static inline Signal<Game&, int, int> Won;
    /// Raised as an attempt is lost: whether it can go on from its stage, and the score.
    static inline Signal<Game&, bool, int> Lost;

    /// Reloads the stored level from its first stage; the restart button passes true.
    void Restart(bool isRestart);
    void UpdateScene();
    void Continue();
    void LateContinue();
    void onClick(bool pressed);
    /// The press ended without a release (the system took the touch, the pointer was lost):
    /// nothing is launched, the aim goes back to its rest and the stage stays ready.
    void onCancel();
    void onStageComplete();
    void onFinish();
    void onCrash();
    void onGameOver();
    void onSkip();
    int GetLevelNum(int level) const;
    void LoadLevel(int num);
    int GetCoinsPerLevel() const { return m_coinPerLevel; }
    int GetCoinsPerCollect() const { return m_coinPerCollect; }
    /// Percentage of the level's stages passed.
    int GetCompletedFactor() const;
    bool IsGameOver() const { return m_gameOver; }
    void SetCarSkin(int skinNum);
    void AdShown(bool rewarded);
    void AdHidden(bool rewarded);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<Game>& t);

    /// Presses and releases in the first this many seconds of game time are ignored.
    static constexpr float kInputDelay = 0.25f;
    /// Objects of a level copied ahead or deleted per frame: a small share of a frame's time.
    static constexpr size_t kObjectsCopiedPerFrame = 150;

private:
    /// A finished or skipped level: the next level number and the global stage count, as one change.
    void AdvanceLevel();
    /// The loaded level's hooks run: it wakes, and its controller starts in this frame.
    void PutLevelIntoPlay();
    /// Tells the car and the scenery what they read of the level in play (`LevelInPlay`).
    void HandDown() const;

    static inline Ref<Game> s_instance;
    int m_adShownListener = 0; ///< ids in the advertising lists
    int m_adHiddenListener = 0;
    int m_crashedListener = 0; ///< ids in the car's and the coins' signals
    int m_parkingListener = 0;
    int m_coinListener = 0;
    /// Copies of the levels a restart, continue, skip or next would load, made ahead, and the
    /// replaced levels, deleted over the frames after.
    LevelPreloader m_preloader;
    uint64_t m_swapFrame = UINT64_MAX; ///< the last frame that took a level out or put one in
    bool m_levelWaiting = false;       ///< loaded, to go into play on the next frame
    bool m_levelRootActive = true;     ///< how its template has the level's root
    enum class AttemptOver { No, Lost, Won };
    AttemptOver m_attemptOver = AttemptOver::No; ///< which window ended the attempt
};
