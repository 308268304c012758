#pragma once

#include "effects/Effect.h"

/// Scales the acting object from its local scale at the start to a given one.
class FxScaleTo : public Effect {
public:
    FxScaleTo(const Vec3& toScale, float fxTime, bool _next);

    void Update() override;

private:
    bool _first = true;
    Vec3 _from{1};
    Vec3 _to;
};
