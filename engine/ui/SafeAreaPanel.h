#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

class Graphic;
class RectTransform;

enum class SafeAreaFit {
    SafeArea, ///< inside the screen's insets and clear of what covers the screen's top or bottom edge
    Screen,   ///< the whole screen, however its parent is inset (a window's backdrop)
};

/// Stretches its element over part of the screen whatever its parent's rectangle: by default the
/// safe area, so that what a player presses lies neither under a notch or home bar
/// (ScreenInsets) nor under something lying along the top or bottom edge: the graphics listed in
/// `m_avoid` while they are drawn (a banner's cover) and the area that the input gives to
/// something above the game (a banner). Children anchor to the fitted rectangle as usual.
///
/// A layout that needs at least `m_minSize` canvas units is scaled down as a whole, keeping its
/// proportions, where the fitted rectangle is smaller: its own rectangle is then never smaller
/// than that, and it still fills the fitted one.
class SafeAreaPanel : public Component {
public:
    SafeAreaFit m_fit = SafeAreaFit::SafeArea;
    std::vector<Ref<Graphic>> m_avoid;
    Vec2 m_minSize{0, 0}; ///< canvas units; 0 for no limit

    /// The rectangle the element should span now, in screen pixels (origin top-left).
    struct PixelRect {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    PixelRect Target() const;
    /// Fits the element to Target() now.
    void Fit();

    void OnEnable() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<SafeAreaPanel>& t);

private:
    Vec4 m_applied{-1};   ///< the offsets last set, canvas units: left, top, right, bottom
    Vec2 m_appliedFor{0}; ///< the parent's size they were set for
};
