/*
 * Keeps two independent key lists, colour and alpha, and blends each at a given time before
 * joining them into one colour. The setters sort by time and the lookup relies on that order, so
 * keys filled in through reflection need SortKeys before Evaluate. An empty list is allowed and
 * leaves its part of the result white or opaque.
 */
#include "engine/render/Gradient.h"

#include <algorithm>

Gradient::Gradient() : m_colorKeys{{Color::White(), 0}, {Color::White(), 1}}, m_alphaKeys{{1, 0}, {1, 1}} {}

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    SetColorKeys(std::move(colorKeys));
    SetAlphaKeys(std::move(alphaKeys));
}

void Gradient::SetColorKeys(std::vector<GradientColorKey> keys) {
    // Stable, so two keys at the same time keep their given order, which decides the colour on
    // each side of a hard step.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    m_colorKeys = std::move(keys);
}

void Gradient::SetAlphaKeys(std::vector<GradientAlphaKey> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    m_alphaKeys = std::move(keys);
}

void Gradient::SortKeys() {
    SetColorKeys(std::move(m_colorKeys));
    SetAlphaKeys(std::move(m_alphaKeys));
}

namespace {
/// Index of the segment around t and the blend inside it; keys sorted and not empty.
template <class K> void Locate(const std::vector<K>& keys, float t, size_t& lo, float& f) {
    lo = 0;
    f = 0;
    if (t <= keys.front().time) return;
    if (t >= keys.back().time) {
        lo = keys.size() - 1;
        return;
    }
    // Here t lies between the first and last times, so the loop stops with lo + 1 still valid.
    // With times 0, 0.5 and 1 and t = 0.75 it stops at lo = 1, and f becomes 0.25 / 0.5 = 0.5.
    while (lo + 1 < keys.size() && keys[lo + 1].time < t)
        ++lo;
    float span = keys[lo + 1].time - keys[lo].time;
    f = span > 0 ? (t - keys[lo].time) / span : 1;
}
} // namespace

Color Gradient::Evaluate(float time) const {
    Color out = Color::White();
    if (!m_colorKeys.empty()) {
        size_t i;
        float f;
        Locate(m_colorKeys, time, i, f);
        const Color& a = m_colorKeys[i].color;
        // At or past the last key i is the last index, so the clamp makes b the same key as a.
        const Color& b = m_colorKeys[std::min(i + 1, m_colorKeys.size() - 1)].color;
        out = Color(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, 1);
    }
    if (!m_alphaKeys.empty()) {
        size_t i;
        float f;
        Locate(m_alphaKeys, time, i, f);
        float a = m_alphaKeys[i].alpha;
        float b = m_alphaKeys[std::min(i + 1, m_alphaKeys.size() - 1)].alpha;
        out.a = a + (b - a) * f;
    }
    return out;
}

void GradientColorKey::Reflect(TypeBuilder<GradientColorKey>& t) {
    t.Field("color", &GradientColorKey::color).Field("time", &GradientColorKey::time);
}

void GradientAlphaKey::Reflect(TypeBuilder<GradientAlphaKey>& t) {
    t.Field("alpha", &GradientAlphaKey::alpha).Field("time", &GradientAlphaKey::time);
}

void Gradient::Reflect(TypeBuilder<Gradient>& t) {
    t.Field("colorKeys", &Gradient::m_colorKeys).Field("alphaKeys", &Gradient::m_alphaKeys);
}

REGISTER_TYPE(GradientColorKey);
REGISTER_TYPE(GradientAlphaKey);
REGISTER_TYPE(Gradient);
