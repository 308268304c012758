#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

class MoveBetweenPoints;

/// Blinks a car's indicators while the route it drives is switched off but not crashed: a car
/// held by a start zone (or between steps) then reads as one that is about to pull away, not as
/// a fixed block. Sits on a car template; the route follower is found above it.
class MoverCue : public Component {
public:
    Ref<SceneObject> m_cue;    ///< the indicator lamps
    float m_blinkTime = 0.35f; ///< seconds on, then as long off

    bool IsWaiting() const;

    void Start() override;
    void Update() override;
    static void Reflect(TypeBuilder<MoverCue>& t);

private:
    Ref<MoveBetweenPoints> m_mover;
};
