/*
 * Shows a backdrop image behind the banner advert and gives it the banner's height in canvas
 * units. The ad network's loaded event stores the ad unit and screen size, picks a height in
 * density-independent units, and passes it on to be converted and applied to the image. Update
 * replays that path when the screen size differs from the stored one. An empty stored ad unit
 * means no cover is shown, and that stops the replay.
 */
#include "ui/BannerCover.h"

#include "car/CameraScaler.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/services/AdNetwork.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <sstream>

REGISTER_TYPE(BannerCover);

void BannerCover::Reflect(TypeBuilder<BannerCover>& t) {
    t.Field("m_canvas", &BannerCover::m_canvas).Method("HideBanner", &BannerCover::HideBanner);
}

namespace {
/// A number as the debug text shows it: no trailing zeros, no exponent for everyday sizes.
std::string Num(double v) {
    // The stream's default precision keeps six significant digits, so 0.33333333 prints as
    // 0.333333.
    std::ostringstream out;
    out << v;
    return out.str();
}
} // namespace

void BannerCover::Awake() {
    m_img = GetComponent<Image>();
    Log::WriteDeveloper("DELEGAT NEEDED");
    AdNetwork::Callbacks& e = AdNetwork::Current().Events();
    // Each listener captures a Ref and tests it before the call, so an event that finds it empty
    // does nothing. The returned ids are kept because OnDestroy needs them to remove the
    // listeners.
    Ref<BannerCover> self = this;
    m_loadedListener = e.OnBannerAdLoadedEvent.Add([self](const std::string& id) {
        if (self) self->OnBannerAdLoadedEvent(id);
    });
    m_failedListener = e.OnBannerAdLoadFailedEvent.Add([self](const std::string& id, int err) {
        if (self) self->OnBannerAdLoadFailedEvent(id, err);
    });
}

void BannerCover::OnDestroy() {
    AdNetwork::Callbacks& e = AdNetwork::Current().Events();
    e.OnBannerAdLoadedEvent.Remove(m_loadedListener);
    e.OnBannerAdLoadFailedEvent.Remove(m_failedListener);
}

void BannerCover::Update() {
    // A resized window: the banner keeps its pixel height, so the cover's height in canvas
    // units changes with the screen.
    if (m_loadedAdUnit.empty() || (Screen::Width() == m_sizedWidth && Screen::Height() == m_sizedHeight))
        return;
    // The handler stores the new screen size, so the next frame's comparison matches and this runs
    // once per change. The argument is m_loadedAdUnit itself, and assigning a string to itself
    // leaves it intact.
    OnBannerAdLoadedEvent(m_loadedAdUnit);
}

void BannerCover::HideBanner() {
    // Without this, the next resize would make Update show the cover again.
    m_loadedAdUnit.clear();
    if (Image* img = m_img.Get()) img->SetEnabled(false);
}

void BannerCover::OnBannerAdLoadedEvent(const std::string& adUnitId) {
    m_loadedAdUnit = adUnitId;
    m_sizedWidth = Screen::Width();
    m_sizedHeight = Screen::Height();
    BannerAdLoadedEvent(adUnitId, CalculateMaxBannerHeightPx());
}

void BannerCover::OnBannerAdLoadFailedEvent(const std::string&, int) {
    // The ad unit is ignored: a failure for one unit also hides a cover sized for another.
    HideBanner();
}

float BannerCover::CalculateMaxBannerHeightPx() {
    const float dpi = Screen::Dpi();
    // The limit grows with the rounded density: at 320 dpi it is 720 * 2 = 1440 pixels, so a
    // screen 1280 high gets 50. A higher screen must also measure at least 7 inches diagonally to
    // get 90.
    if (static_cast<float>(Screen::Height()) < 720.0f * std::nearbyint(dpi / 160.0f)) return 50;
    if (GetScreenSize() < 7.0f) return 50;
    return 90;
}

float BannerCover::CalcBannerHeight(float height) {
    return std::nearbyint(Screen::Dpi() * height / 160.0f);
}

float BannerCover::GetScreenSize() {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    return std::sqrt(w * w + h * h) / Screen::Dpi();
}

void BannerCover::BannerAdLoadedEvent(const std::string&, float height) {
    const float screenH = static_cast<float>(Screen::Height());
    const CanvasScaler* scaler = m_canvas ? m_canvas->GetComponent<CanvasScaler>() : nullptr;
    // With no scaler the ratio becomes 1, and canvas units equal pixels.
    const float refH = scaler ? scaler->ReferenceResolution().y : screenH;
    const float px = CalcBannerHeight(height);
    const float ratio = refH / screenH;
    // For height 50 at 320 dpi, px is 100; a reference height of 1280 on a 2560 pixel screen gives
    // ratio 0.5 and a cover of 50.
    const float cover = ratio * px;
    Log::WriteDeveloper("COVER: " + Num(screenH) + " / " + Num(refH) + " / " + Num(ratio) +
                        " / h= " + Num(cover) + " / BH= " + Num(height));
    Log::WriteDeveloper("DPI: " + Num(Screen::Dpi()) + " / " + Num(GetScreenSize()));
    Image* img = m_img.Get();
    if (!img) return;
    img->SetEnabled(true);
    // The cap is 150 for a banner of 50 and 270 for one of 90. The phone additions come after it,
    // so they can take the cover past the cap.
    float h = std::clamp(cover, 0.0f, 3.0f * height);
    if (CameraScaler::isIPhoneXR()) h += 30;
    if (CameraScaler::isIPhoneX()) h += 80;
    if (CameraScaler::isIPhoneXSMax()) h += 107;
    if (auto* rect = img->GetComponent<RectTransform>()) rect->SetSizeDelta(Vec2(rect->SizeDelta().x, h));
}
