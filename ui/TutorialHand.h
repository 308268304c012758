#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

#include <vector>

/// The first level teaches the mirrored drag: a hand drags sideways over the play area and a
/// dotted arc from the car to the target bends the other way, until the player takes a shot.
class TutorialHand : public Component {
public:
    Ref<SceneObject> m_root;              ///< shown while the lesson runs
    Ref<SceneObject> m_hand;              ///< its top centre is the fingertip
    std::vector<Ref<SceneObject>> m_dots; ///< the arc, car end first
    int m_level = 1;                      ///< the only level that shows it
    float m_period = 2.4f;                ///< seconds for one drag out and back
    float m_dragWidth = 260;              ///< how far the hand swings, canvas units
    float m_bend = 0.45f;                 ///< arc bend per unit of drag
    float m_handHeight = 0.28f;           ///< the hand's height on the screen, 0 bottom, 1 top
    float m_time = 0;

    /// Whether the lesson shows now: the first stage of the level waits for its first shot.
    bool IsWanted() const;
    /// The hand's sideways offset at time t, canvas units; right is positive.
    float DragAt(float t) const;

    void Update() override;
    static void Reflect(TypeBuilder<TutorialHand>& t);

private:
    void Place(float drag);
};
