#pragma once

#include "effects/Effect.h"

/// Turns the acting object about one of its Euler angles, in degrees, leaving the other two as they
/// are read each tick, so rotations about different axes of one object run together. The angle is
/// not wrapped: 0 to 720 is two full turns.
class FxRotate : public Effect {
public:
    enum Axis { X = 0, Y = 1, Z = 2 };

    FxRotate(Axis axis, float from, float to, bool localPos, float fxTime, bool _next);

    void Update() override;

private:
    Axis m_axis;
    float m_from;
    float m_to;
    bool m_localPos;
};
