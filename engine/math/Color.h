#pragma once

#include "engine/math/Math.h"

#include <optional>
#include <string>
#include <string_view>

/// RGBA with float components, 0..1 for ordinary colours.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1)
        : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    Vec4 ToVec4() const { return {r, g, b, a}; }
    static Color FromVec4(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
    /// Component-wise interpolation, t clamped to [0, 1].
    static Color Lerp(const Color& a, const Color& b, float t);
    /// "#RRGGBB" or "#RRGGBBAA" (the '#' optional); nothing when malformed.
    static std::optional<Color> FromHex(std::string_view hex);
    /// The byte written as two hexadecimal digits at `at` of `text`, 0 to 255; -1 when the text is
    /// too short there or a digit is not hexadecimal. Both colour readers are built on it.
    static int HexPair(std::string_view text, size_t at);
    std::string ToHex() const;

    friend bool operator==(const Color&, const Color&) = default;
};
