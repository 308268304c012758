/*
 * Builds, takes apart and blends rotations, and holds the scalar and vector helpers for clamping,
 * wrapping and stepping. Angles go in and out in degrees and become radians only around the
 * trigonometric calls. Wrap360 and Repeat bring angles into one turn, while the clamps keep
 * rounding errors out of asin and acos.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace Math {

Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

Quat Euler(const Vec3& d) {
    // z first, then x, then y: the later rotation multiplies from the left.
    return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

namespace {
float Wrap360(float deg) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below. A tiny negative angle plus 360
    // can round to 360 itself, which the second test turns into 0.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
} // namespace

Vec3 ToEuler(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // With R = Ry * Rx * Rz the third column's y is -sin(x); columns are m[col][row].
    float sinX = -m[2][1];
    // Rounding can leave the value just past 1, where asin gives NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float x, y, z;
    if (std::fabs(sinX) < 0.99999f) {
        x = std::asin(sinX);
        // Both entries carry the factor cos(x), which cancels in atan2; near 90 degrees of pitch
        // it vanishes, hence the other branch.
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // Only the combined turn is known here: Euler(90, 30, 10) comes back as (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    // Written as a negation so that a NaN length also gives the identity.
    if (!(len > 1e-6f)) return Identity();
    Vec3 f = forward / len;
    Vec3 u = up;
    if (std::fabs(glm::dot(f, glm::normalize(up))) > 0.9999f) {
        // Looking straight along up: any perpendicular up will do; keep it stable.
        u = std::fabs(f.z) < 0.9f ? kForward : kRight;
    }
    Vec3 r = glm::normalize(glm::cross(u, f)); // left-handed: right = up x forward
    Vec3 realUp = glm::cross(f, r);
    glm::mat3 m(r, realUp, f);
    return glm::normalize(glm::quat_cast(m));
}

float Yaw(const Vec3& d) {
    return Wrap360(std::atan2(d.x, d.z) * kRad2Deg);
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

float Repeat(float t, float length) {
    // floor makes negative values wrap upwards: -30 with length 360 gives 330. The clamp catches
    // rounding at the ends.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float DeltaAngle(float current, float target) {
    // From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

Vec3 Normalized(const Vec3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0);
}

float Distance(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and 30 allowed, a third of the way is taken.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace Math
