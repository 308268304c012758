#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

class MoveBetweenPoints;

/// Blinks a car's indicators while it is about to move: while the route it drives has not set off
/// yet (switched off from the start, as a start zone holds its cars), and on a shuttle in the last
/// moments before it turns back, so a car that pulls into the lane again reads as one about to,
/// not as a surprise. A crashed car shows nothing. Sits on a car template; the route follower is
/// found above it.
class MoverCue : public Component {
public:
    Ref<SceneObject> m_cue;    ///< the indicator lamps
    float m_blinkTime = 0.35f; ///< seconds on, then as long off
    float m_turnLead = 0.7f;   ///< seconds before a shuttle turns back

    bool IsWaiting() const;
    /// A shuttle close to the end of its route, about to come back.
    bool IsTurning() const;

    void Start() override;
    void Update() override;
    static void Reflect(TypeBuilder<MoverCue>& t);

private:
    Ref<MoveBetweenPoints> m_mover;
    bool m_setOff = false; ///< the route has been switched on at least once
};
