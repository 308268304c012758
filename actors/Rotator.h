#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

/// Spins about its local vertical axis at a constant speed.
class Rotator : public Component {
public:
    float RotationSpeed = 70; ///< degrees per second

    void Update() override;
    static void Reflect(TypeBuilder<Rotator>& t);
};
