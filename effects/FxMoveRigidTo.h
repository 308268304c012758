#pragma once

#include "effects/Effect.h"

/// Moves the acting object's rigid body to a world position with the body's move-to-position,
/// so a kinematic body pushes what stands in its way.
class FxMoveRigidTo : public Effect {
public:
    FxMoveRigidTo(const Vec3& pos, float fxTime, bool _next);

    void Update() override;
    const Vec3& endPos() const { return toPos; }
    const Vec3& startPos() const { return fromPos; }

private:
    bool first = true;
    Vec3 toPos;
    Vec3 fromPos{0};
};
