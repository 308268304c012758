#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

/// Swings one local rotation axis along a sine of the game clock.
class QuaternionRotate : public Component {
public:
    enum class directionRotation { none = 0, fwdX = 1, fwdY = 2, fwdZ = 3 };

    directionRotation setDirectionRotation = directionRotation::none;
    bool loop = true;
    int angle = 0;        ///< amplitude, degrees
    int m_startAngle = 0; ///< centre of the swing, degrees
    float currentAngle = 0;
    float speed = 0;                                   ///< radians per second of game time
    float startPosX = 0, startPosY = 0, startPosZ = 0; ///< local Euler angles applied, degrees
    bool IsWorking = true;
    bool stop = false;

    void Start() override;
    void FixedUpdate() override;
    static void Reflect(TypeBuilder<QuaternionRotate>& t);

private:
    float* SwingAxis();
    float Swing() const;
};
