#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"
#include "engine/math/Color.h"

#include <vector>

class LevelPart;

/// Runs the stages of a level one after another: readies the current stage, hands it the shot,
/// checks the parking 1.2 s after the release and decides the stage at 1.8 s.
class LevelController : public Component {
public:
    bool m_isOneCar = true;
    bool m_isNight = false;
    bool m_isNoPeople = false;
    Ref<SceneObject> m_levelLight;
    std::vector<Ref<LevelPart>> m_levelParts;    ///< the stages in play order; at least one
    int m_index = 0;                             ///< the current stage
    static inline int m_collectedCoinsTotal = 0; ///< coins of the finished stages of the level played
    int m_collectedCoins = 0;                    ///< coins of the current stage
    Color m_ambientColor;
    Color m_fogColor;
    Color m_backgroundColor;
    bool isReady = false; ///< a shot is accepted
    /// The passenger figure of each stage parked so far in the level played, in stage order.
    static inline std::vector<int> passengers;

    /// Raised as a level starts, with the stage it starts at (the interface shows it).
    static inline Signal<int> LevelStarted;
    /// Raised as a stage is passed: the score so far and the index of the stage that follows.
    static inline Signal<int, int> StagePassed;
    /// Raised as the car parks with room to spare: where, and the level's transform to hang a cue on.
    static inline Signal<Vec3, Transform*> PerfectParking;

    void SetTouchPos(float pos);
    void Shot();
    void CheckTarget();
    void NextPart();
    void SetShotIsReady();
    Routine NextLevelPart(int index);
    void ShowNextLevelPart(int levelIndex);
    void Crash();
    void HideTarget();
    void OnTargetEnter();
    bool IsGoodParking() const;
    void AddCoin();
    int GetTotalCoins() const;
    void ResetLevelData();
    void EnableLight(bool isEnable);
    void SetLightColor();
    Transform* GetNextStartPoint(int levelIndex, int levelAmount) const;
    Vec3 GetCarPosition() const;
    Vec3 GetCarVelocity() const;
    int GetLevelParts() const { return static_cast<int>(m_levelParts.size()); }
    int GetLevelIndex() const { return m_index; }
    void Continue(int index) { m_index = index; }
    bool IsLastPart() const { return m_index + 1 == GetLevelParts(); }
    bool GetIsNight() const { return m_isNight; }
    bool GetIsNoPeople() const { return m_isNoPeople; }
    /// The night flag of the game's current level; false without one.
    static bool IsNightLevel();
    /// Stage `m_index`, or null when it names none.
    LevelPart* CurrentPart() const;

    void Start() override;
    static void Reflect(TypeBuilder<LevelController>& t);

private:
    LevelPart* Part(int index) const;
};
