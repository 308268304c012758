/*
 * Turns a screen size into pixels per canvas unit, from either the fixed factor or the ratio of
 * screen to reference resolution. Values that are not finite or not above a tiny threshold fall
 * back to 1, so callers can divide by the result.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

REGISTER_ENUM(CanvasScaleMode,
              {{"ConstantPixelSize", static_cast<int>(CanvasScaleMode::ConstantPixelSize)},
               {"ScaleWithScreenSize", static_cast<int>(CanvasScaleMode::ScaleWithScreenSize)}});

namespace {
constexpr float kMinScale = 1e-4f;
bool Usable(float v) {
    return std::isfinite(v) && v > kMinScale;
}
} // namespace

float CanvasScaler::ScaleFactorFor(const Vec2& screen) const {
    if (m_scaleMode == CanvasScaleMode::ConstantPixelSize)
        return Usable(m_scaleFactor) ? m_scaleFactor : 1.0f;
    // A zero or broken reference (or a minimised window) would give an infinite or zero scale.
    if (!Usable(m_referenceResolution.x) || !Usable(m_referenceResolution.y) || !Usable(screen.x) ||
        !Usable(screen.y)) {
        return 1;
    }
    float match = std::clamp(m_matchWidthOrHeight, 0.0f, 1.0f);
    float logWidth = std::log2(screen.x / m_referenceResolution.x);
    float logHeight = std::log2(screen.y / m_referenceResolution.y);
    // Blending logarithms makes doubling and halving cancel out. With reference 800x600, screen
    // 1600x600 and match 0.5, the logs are 1 and 0, giving 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void CanvasScaler::Reflect(TypeBuilder<CanvasScaler>& t) {
    t.Field("uiScaleMode", &CanvasScaler::m_scaleMode)
        .Field("referenceResolution", &CanvasScaler::m_referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::m_matchWidthOrHeight)
        .Field("scaleFactor", &CanvasScaler::m_scaleFactor);
}

REGISTER_TYPE(CanvasScaler);
