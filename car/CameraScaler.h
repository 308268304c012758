#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

/// Narrows the camera's field of view on tall screens and tells which notched phone screen the
/// game runs on. All sizes are in pixels and do not depend on the orientation.
class CameraScaler : public Component {
public:
    static constexpr float kTallScreenRatio = 0.55f; ///< width / height at or below which the view narrows
    static constexpr float kTallScreenFov = 46.0f;   ///< vertical field of view on tall screens, degrees

    static int ScreenWidth();
    static int ScreenHeight();
    static float ScreenRatio();
    static bool isIPhoneX();
    static bool isIPhoneXSMax();
    static bool isIPhoneXR();
    static bool isIPhoneXSeries();

    /// Chooses the field of view for the screen at creation, and again whenever the screen
    /// changes shape (a desktop window resized or put in full screen).
    void Awake() override;
    void Update() override;
    static void Reflect(TypeBuilder<CameraScaler>& t);

private:
    void Fit();

    float m_sceneFov = -1; ///< degrees, as the scene set it; -1 until read
    int m_fittedWidth = 0;
    int m_fittedHeight = 0;
};
