/*
 * Blends colours and converts them to and from hexadecimal text. FromHex reads a byte at a time
 * through HexPair, and one bad digit refuses the whole text.
 */
#include "engine/math/Color.h"

#include <cstdio>

Color Color::Lerp(const Color& x, const Color& y, float t) {
    t = Math::Clamp01(t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

int Color::HexPair(std::string_view text, size_t at) {
    if (at + 1 >= text.size()) return -1;
    const int hi = HexDigit(text[at]), lo = HexDigit(text[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::optional<Color> Color::FromHex(std::string_view hex) {
    if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha starts at 1, so six digits give an opaque colour: "FF8000" becomes 1, 128/255, 0, 1.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        const int byte = HexPair(hex, 2 * i);
        if (byte < 0) return std::nullopt;
        c[i] = static_cast<float>(byte) / 255.0f;
    }
    return Color(c[0], c[1], c[2], c[3]);
}

std::string Color::ToHex() const {
    // Adding 0.5 rounds to the nearest byte, so 0.5 gives 128, written 80. Clamping first keeps
    // each component to two digits.
    auto byte = [](float v) { return static_cast<int>(Math::Clamp01(v) * 255.0f + 0.5f); };
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buf;
}
