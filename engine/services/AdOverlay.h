#pragma once

#include "engine/math/Math.h"
#include "engine/services/AdNetwork.h"

#include <string>

struct UIDrawList;

/// How the simulated ad network looks on screen: the full-screen advert and the banner strip, as
/// quads in screen pixels (origin top-left, y down) drawn over everything else.
class AdOverlay {
public:
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
        bool Contains(const Vec2& p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    };
    struct FullscreenView {
        bool rewarded = false;
        std::string creative;
        double secondsLeft = 0; ///< to the reward, or to the close button of an interstitial
        bool closeShown = false;
        bool rewardEarned = false;
        double progress = 0; ///< 0 … 1 through the advert
    };

    /// Where the close button of a full-screen advert sits on a screen of this size.
    static Rect CloseButton(int width, int height);
    static void DrawFullscreen(UIDrawList& out, int width, int height, const FullscreenView& view);

    /// The banner's height in density-independent units: 50 on phones, 90 on tablets (a screen
    /// at least 720 × (dpi / 160) pixels tall with a diagonal of 7 inches or more).
    static float BannerHeightDp(int width, int height, float dpi);
    /// The banner's rectangle: 320 × 50 or 728 × 90 units in pixels, centred at the top or bottom.
    static Rect BannerRect(int width, int height, float dpi, BannerPosition position);
    static void DrawBanner(UIDrawList& out, int width, int height, float dpi, BannerPosition position,
                           const std::string& creative);
};
