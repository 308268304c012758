#pragma once

#include "effects/Effect.h"

#include <string>

/// Plays a named sound effect when its time is up.
class FxPlaySound : public Effect {
public:
    FxPlaySound(std::string nameSound, float fxTime, bool _next);

    void Update() override;

private:
    std::string _nameSound;
};
