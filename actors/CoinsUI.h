#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Prefab.h"
#include "engine/math/Math.h"

#include <functional>
#include <memory>

/// The win window's flying coins: a burst of coin images thrown out in a ring that then swoop
/// onto the car picture, reporting their arrival in groups of four.
class CoinsUI : public Component {
public:
    std::shared_ptr<const Prefab> m_prefabCoin;
    Ref<SceneObject> m_startPoint; ///< a direct child: its local position is the burst's centre
    std::function<void(int)> m_flyComplete;

    void Spawn(int count, const Vec3& carPos, std::function<void(int)> flyCompl);
    /// count + 1 coins fly to carPos (world); the reports add up to count.
    void Spawn(int count, const Vec3& carPos);
    void FlyComplAct(int c);

    static void Reflect(TypeBuilder<CoinsUI>& t);

private:
    Routine RemoveAfter(Ref<SceneObject> coin, float seconds);
};
