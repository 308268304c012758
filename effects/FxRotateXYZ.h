#pragma once

#include "effects/Effect.h"

/// Turns the acting object between two sets of local Euler angles, in degrees.
class FxRotateXYZ : public Effect {
public:
    FxRotateXYZ(const Vec3& from, const Vec3& to, float fxTime, bool _next);

    void Update() override;

private:
    Vec3 _from;
    Vec3 _to;
};
