#pragma once

#include "effects/Effect.h"

/// Turns the acting object from one rotation to another along a normalised linear blend.
class FxRotateQ : public Effect {
public:
    FxRotateQ(const Quat& from, const Quat& to, bool localPos, float fxTime, bool _next);

    void Update() override;

private:
    Quat _from;
    Quat _to;
    bool _localPos;
};
