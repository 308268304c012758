#pragma once

#include "effects/Effect.h"

/// Scales the acting object between two local scales.
class FxScale : public Effect {
public:
    /// Uniform: each scale becomes (s, s, s).
    FxScale(float fromScale, float toScale, float fxTime, bool _next);
    FxScale(const Vec3& fromScale, const Vec3& toScale, float fxTime, bool _next);

    void Update() override;

private:
    Vec3 _from;
    Vec3 _to;
};
