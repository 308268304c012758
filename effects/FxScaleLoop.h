#pragma once

#include "effects/Effect.h"

/// Pulses the acting object's uniform local scale between two values for good. Endless, and
/// does not hold back what is queued behind it.
class FxScaleLoop : public Effect {
public:
    /// speed: radians of the pulse per second.
    FxScaleLoop(float from, float to, float speed);

    void Update() override;

private:
    float _from;
    float _to;
    float _speed;
};
