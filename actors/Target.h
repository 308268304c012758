#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

#include <vector>

/// A stage's parking target with its waiting passengers.
class Target : public Component {
public:
    Ref<SceneObject> m_people; ///< the waiting passenger group; may be absent
    float m_rotateSpeed = 3;   ///< sign spin, degrees per second
    bool m_isLast = false;

    /// True when the player's car stands closer than `accuracy` to this target.
    bool CheckTargets(float accuracy, bool isGamover) const;
    int GetCharIndex() const;
    void FinishParkingFx(const std::vector<int>& passengers);
    void GameoverParkingFx();
    void Crash(const Vec3& carPos, int partIndex, const std::vector<int>& passengers,
               const Vec3& carVelocity);
    void SetIsLast(bool isLast) { m_isLast = isLast; }

    static void Reflect(TypeBuilder<Target>& t);
};
