#pragma once

#include "effects/Effect.h"

/// Fades the acting object: the alpha of its UI graphic, canvas group and sprite renderer,
/// each that it carries.
class FxOpacity : public Effect {
public:
    FxOpacity(float a, float b, float fxTime, bool _next);

    void Update() override;
    /// Alpha 0..1 on each fadable part of the acting object; an object with none is left alone.
    void SetOpacity(float f);

protected:
    void onStart() override;

private:
    float alphaFrom;
    float alphaTo;
};
