#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// The engine's frame: x right, y up, z forward (left-handed). Rotations are the usual
/// rotation matrices on these coordinates, so positive yaw turns +z towards +x.
namespace Math {
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline Quat Identity() {
    return Quat(1, 0, 0, 0);
}

/// Euler angles in degrees, applied z first, then x, then y.
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) {
    return Euler(Vec3(x, y, z));
}
/// The inverse of Euler: each angle in [0, 360).
Vec3 ToEuler(const Quat& q);
/// Rotation whose forward (+z) points along `forward`, with up as close to `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat AngleAxis(float degrees, const Vec3& axis);
/// Heading of a direction in degrees in [0, 360): 0 along +z, 90 along +x.
float Yaw(const Vec3& direction);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
/// Unclamped linear interpolation.
Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t);
Quat Slerp(const Quat& a, const Quat& b, float t);
float Repeat(float t, float length);
/// Wraps an angle in degrees to (-180, 180].
float DeltaAngle(float current, float target);
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// Length-safe normalisation: the zero vector stays zero.
Vec3 Normalized(const Vec3& v);
float Distance(const Vec3& a, const Vec3& b);
float Angle(const Quat& a, const Quat& b);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
bool IsFinite(const Vec3& v);
} // namespace Math
