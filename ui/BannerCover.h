#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

#include <string>

class Canvas;
class Image;

/// The backdrop of the banner advert inside the game's own interface: shown and sized to the
/// banner (in canvas units, plus the notch of some phones) whenever a banner loads, hidden when
/// one fails to load. A shown cover is sized again when the screen changes size.
class BannerCover : public Component {
public:
    Ref<Canvas> m_canvas;
    Ref<Image> m_img;

    void HideBanner();
    void OnBannerAdLoadedEvent(const std::string& adUnitId);
    void OnBannerAdLoadFailedEvent(const std::string& adUnitId, int err);
    void BannerAdLoadedEvent(const std::string& adUnitId, float height);
    /// The banner's height in density-independent units: 50, or 90 on a tablet.
    static float CalculateMaxBannerHeightPx();
    /// Density-independent units to pixels.
    static float CalcBannerHeight(float height);
    /// The screen's diagonal in inches.
    static float GetScreenSize();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<BannerCover>& t);

private:
    int m_loadedListener = 0;
    int m_failedListener = 0;
    std::string m_loadedAdUnit; ///< the banner the cover was last sized to; empty when none
    int m_sizedWidth = 0, m_sizedHeight = 0;
};
