#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

#include <vector>

/// A stage's parking target: two spinning signs, a ring, the waiting passengers and, on the last
/// stage, the drop-off figures for the passengers collected on the way.
class Target : public Component {
public:
    Ref<SceneObject> m_sign1;
    Ref<SceneObject> m_sign2;
    Ref<SceneObject> m_sign1Mat; ///< its renderer's material tints the first sign
    Ref<SceneObject> m_sign2Mat;
    Ref<SceneObject> m_signRing;
    Ref<SceneObject> m_people;                  ///< the waiting passenger group; may be absent
    std::vector<Ref<SceneObject>> m_exitPoints; ///< drop-off figures, one per collected passenger
    float m_rotateSpeed = 3;                    ///< sign spin, degrees per second
    bool m_isLast = false;

    /// True when the player's car stands closer than `accuracy` to this target.
    /// The car parks here when it stands within `accuracy` of the target.
    bool CheckTargets(float accuracy, bool isGamover, const Vec3& carPosition) const;
    int GetCharIndex() const;
    void FinishParkingFx(const std::vector<int>& passengers);
    void GameoverParkingFx();
    void Crash(const Vec3& carPos, int partIndex, const std::vector<int>& passengers,
               const Vec3& carVelocity);
    void SetIsLast(bool isLast) { m_isLast = isLast; }
    void ShowPassengers();

    Routine JumpToCar();
    Routine JumpFromCar(std::vector<int> passengers);
    Routine JumpFromCarCrash(Vec3 carPos, int partIndex, std::vector<int> passengers, Vec3 carVelocity);

    void Start() override;
    void Update() override;
    static void Reflect(TypeBuilder<Target>& t);

private:
    /// The level has passengers; true when there is no level to ask.
    static bool HasPassengers();
    int StageCount() const;
    /// Adds the shrink or grow of both signs to `scale` and the fade of their tint.
    void SignsFx(const Vec3& scale);
};
