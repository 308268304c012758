#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

enum class CanvasScaleMode {
    ConstantPixelSize,   ///< a canvas unit is `scaleFactor` pixels
    ScaleWithScreenSize, ///< the reference resolution is stretched to the screen
};

/// How many screen pixels a canvas unit covers, on the canvas's object.
class CanvasScaler : public Component {
public:
    CanvasScaleMode ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(CanvasScaleMode mode) { m_scaleMode = mode; }
    /// Canvas units of the screen the layout was made for.
    Vec2 ReferenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(const Vec2& r) { m_referenceResolution = r; }
    /// 0 follows the width, 1 the height, between them a blend on a logarithmic scale.
    float MatchWidthOrHeight() const { return m_matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float m) { m_matchWidthOrHeight = m; }
    float ConstantScaleFactor() const { return m_scaleFactor; }
    void SetConstantScaleFactor(float f) { m_scaleFactor = f; }

    /// Pixels per canvas unit on a screen of this many pixels; always positive.
    float ScaleFactorFor(const Vec2& screenPixels) const;

    static void Reflect(TypeBuilder<CanvasScaler>& t);

private:
    CanvasScaleMode m_scaleMode = CanvasScaleMode::ConstantPixelSize;
    Vec2 m_referenceResolution{800, 600}; ///< canvas units
    float m_matchWidthOrHeight = 0;
    float m_scaleFactor = 1; ///< pixels per canvas unit, constant mode
};
