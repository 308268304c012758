#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

class MoveBetweenPoints;

/// Blinks a car's indicators while the route it drives has not set off yet (switched off from the
/// start, as a start zone holds its cars) and has not crashed: such a car then reads as one about
/// to pull away, not as a fixed block. Once it has moved the cue is done. Sits on a car template;
/// the route follower is found above it.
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
    bool m_setOff = false; ///< the route has been switched on at least once
};
