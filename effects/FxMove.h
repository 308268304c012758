#pragma once

#include "effects/Effect.h"

/// Moves the acting object by an offset from its local position at the start.
class FxMove : public Effect {
public:
    FxMove(const Vec3& shift, float fxTime, bool _next);

    void Update() override;

private:
    bool first = true;
    Vec3 fromPos{0};
    Vec3 offset;
};
