#pragma once

#include "effects/Effect.h"

/// Throws the acting object: a velocity that gravity bends down, for 2 s. The velocity is in
/// units per frame tick and is added once per tick, so the flight depends on the frame rate.
class FxGravity : public Effect {
public:
    FxGravity() : FxGravity(Vec3(0, 0.2f, 0)) {}
    explicit FxGravity(const Vec3& velocity);

    void Update() override;

private:
    Vec3 mVelocity;
};
