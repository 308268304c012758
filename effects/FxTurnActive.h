#pragma once

#include "effects/Effect.h"

/// Switches the acting object on or off when the effect ends.
class FxTurnActive : public Effect {
public:
    FxTurnActive(bool activate, float fxTime, bool _next);

    void Update() override;

private:
    bool _activate;
};
