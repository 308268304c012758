#pragma once

#include "engine/core/Reflection.h"
#include "engine/math/Color.h"

#include <vector>

struct GradientColorKey {
    Color color = Color::White(); ///< alpha ignored: alpha has its own keys
    float time = 0;               ///< 0..1
    static void Reflect(TypeBuilder<GradientColorKey>& t);
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0; ///< 0..1
    static void Reflect(TypeBuilder<GradientAlphaKey>& t);
};

/// Colour over 0..1 from separate colour and alpha keys, linear between keys and held past the
/// first and last. Content: {"colorKeys": [{"color": [1, 1, 1], "time": 0}, ...],
/// "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}.
class Gradient {
public:
    /// White and opaque from 0 to 1 (two keys of each kind).
    Gradient();
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

    Color Evaluate(float time) const;
    const std::vector<GradientColorKey>& ColorKeys() const { return m_colorKeys; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return m_alphaKeys; }
    /// Keys are kept sorted by time.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    void SetColorKeys(std::vector<GradientColorKey> keys);
    void SetAlphaKeys(std::vector<GradientAlphaKey> keys);
    /// Puts keys read from content in time order.
    void SortKeys();

    static void Reflect(TypeBuilder<Gradient>& t);

private:
    std::vector<GradientColorKey> m_colorKeys;
    std::vector<GradientAlphaKey> m_alphaKeys;
};
