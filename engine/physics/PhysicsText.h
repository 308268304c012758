#pragma once

#include "engine/math/Math.h"

#include <string>

/// Numbers in physics log lines.
class PhysicsText {
public:
    static std::string Format(const Vec3& v);
    static std::string Format(float v);
};
