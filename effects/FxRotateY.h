#pragma once

#include "effects/Effect.h"

/// Turns the acting object about its y Euler angle, in degrees, leaving the other two angles as
/// they are read each tick, so rotations about different axes of one object run together. The
/// angle is not wrapped: 0 to 720 is two full turns.
class FxRotateY : public Effect {
public:
    FxRotateY(float from, float to, bool localPos, float fxTime, bool _next);

    void Update() override;

private:
    float _from;
    float _to;
    bool _localPos;
};
