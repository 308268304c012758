/*
 * Formats floats and vectors for log lines with %g, whose short output fits the fixed buffer.
 */
#include "engine/physics/PhysicsText.h"

#include <cstdio>

std::string PhysicsText::Format(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string PhysicsText::Format(const Vec3& v) {
    return "(" + Format(v.x) + ", " + Format(v.y) + ", " + Format(v.z) + ")";
}
