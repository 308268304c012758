/*
 * Matches the camera's field of view to the proportions of the screen. Awake fits it once; Update
 * compares the pixel size with the last one fitted and fits again when either side differs.
 */
#include "car/CameraScaler.h"

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

#include <algorithm>

REGISTER_TYPE(CameraScaler);

void CameraScaler::Reflect(TypeBuilder<CameraScaler>&) {}

int CameraScaler::ScreenWidth() {
    return std::min(Screen::Width(), Screen::Height());
}

int CameraScaler::ScreenHeight() {
    return std::max(Screen::Width(), Screen::Height());
}

float CameraScaler::ScreenRatio() {
    const int h = ScreenHeight();
    return h > 0 ? static_cast<float>(ScreenWidth()) / static_cast<float>(h) : 1.0f;
}

bool CameraScaler::isIPhoneX() {
    return ScreenWidth() == 1125 && ScreenHeight() == 2436;
}

bool CameraScaler::isIPhoneXSMax() {
    return ScreenWidth() == 1242 && ScreenHeight() == 2688;
}

bool CameraScaler::isIPhoneXR() {
    return ScreenWidth() == 828 && ScreenHeight() == 1792;
}

bool CameraScaler::isIPhoneXSeries() {
    return isIPhoneX() || isIPhoneXSMax() || isIPhoneXR();
}

void CameraScaler::Awake() {
    Fit();
}

void CameraScaler::Update() {
    if (Screen::Width() != m_fittedWidth || Screen::Height() != m_fittedHeight) Fit();
}

void CameraScaler::Fit() {
    // Stored before the camera check, so an object without a Camera is tried once per screen size,
    // not every frame.
    m_fittedWidth = Screen::Width();
    m_fittedHeight = Screen::Height();
    auto* camera = GetComponent<Camera>();
    if (!camera) return;
    // Read only once, before the first override: a later read could return the narrowed angle.
    if (m_sceneFov < 0) m_sceneFov = camera->FieldOfView();
    // 1125 by 2436 gives about 0.46 and narrows the view; 1080 by 1920 gives 0.5625 and keeps the
    // scene's angle.
    camera->SetFieldOfView(ScreenRatio() <= kTallScreenRatio ? kTallScreenFov : m_sceneFov);
}
