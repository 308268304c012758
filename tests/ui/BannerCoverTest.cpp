/*
 * Checks that the strip the game draws behind a banner ad is as tall as the banner itself. The
 * height is first chosen in dp from the screen's size and density, by the cover and by the ad
 * overlay separately, and the two must agree. A loaded banner then turns it into canvas units,
 * clamps it and enables the image; a failed load hides it. The screen's size is shared by the
 * whole process, so tests that change it put back 540 x 960 at 160 dpi.
 */
#include "game/GameSceneFixture.h"

#include "engine/services/AdOverlay.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/BannerCover.h"
#include "ui/UIProc.h"

namespace {

// Restores the screen when the scope ends, however the test leaves it.
struct ScreenGuard {
    ~ScreenGuard() { Screen::Set(540, 960, 160); }
};

struct HeightCase {
    const char* name;
    int width, height;
    float dpi;
    float expectDp;
};
// The taller banner needs both a height of 720 times the rounded density and a diagonal of about 7
// inches. 1200 x 1800 at 313 dpi has the height, as 2 x 720 is 1440, but its diagonal is 2163 /
// 313 = 6.9 inches. In the last case rounding 2.5 up to 3 would ask for 2160 pixels and give 50.
const HeightCase kHeights[] = {
    {"small phone at mdpi", 540, 960, 160, 50},
    {"phone at xxhdpi, short of 720 x 3", 1080, 1920, 480, 50},
    {"tall enough but a 6.9 inch diagonal", 1200, 1800, 313, 50},
    {"10 inch tablet", 1536, 2048, 264, 90},
    {"7 inch tablet", 1200, 1920, 320, 90},
    // 400 / 160 = 2.5 rounds to 2 (halves to even), so 1500 pixels are tall enough.
    {"half-way density rounds to even", 2400, 1500, 400, 90},
};

TEST(BannerHeight, PhonesGet50AndTabletsGet90InTheCoverAndTheNetworkAlike) {
    ScreenGuard guard;
    for (const HeightCase& c : kHeights) {
        SCOPED_TRACE(c.name);
        Screen::Set(c.width, c.height, c.dpi);
        EXPECT_EQ(BannerCover::CalculateMaxBannerHeightPx(), c.expectDp);
        EXPECT_EQ(AdOverlay::BannerHeightDp(c.width, c.height, c.dpi), c.expectDp);
        // The same agreement once more in pixels, where a difference in rounding would show.
        EXPECT_EQ(AdOverlay::BannerRect(c.width, c.height, c.dpi, BannerPosition::BottomCenter).h,
                  BannerCover::CalcBannerHeight(c.expectDp));
    }
}

class Cover : public GameScene {
protected:
    void TearDown() override {
        // The scene goes first, so it is not resized while it is still alive.
        GameScene::TearDown();
        Screen::Set(540, 960, 160);
    }
    // Looks the cover up through the running scene, so Start() must come before it.
    BannerCover& TheCover() { return *UIProc::Instance()->m_bannerCover; }
    Image& Img() { return *TheCover().GetComponent<Image>(); }
    float CoverHeight() { return TheCover().GetComponent<RectTransform>()->SizeDelta().y; }
};

struct CoverCase {
    const char* name;
    int width, height;
    float dpi, bannerDp;
    float expect; ///< canvas units of the shipped 1080 x 1920 canvas
};
// At 160 dpi 50 dp are 50 pixels, and a screen 960 high doubles them to 100 units. At 640 dpi they
// are 200 pixels or 400 units, which the clamp cuts to 3 x 50 = 150.
const CoverCase kCovers[] = {
    {"the reference screen's half", 540, 960, 160, 50, 100},
    {"the reference screen at xxhdpi", 1080, 1920, 480, 50, 150},
    {"clamped to 3 x 50", 540, 960, 640, 50, 150},
    {"clamped to 3 x 90", 540, 960, 640, 90, 270},
    // 458 dpi: 143 pixels, 1920 / 2436 of them in canvas units, then the notch's 80.
    {"iPhone X gets its notch on top", 1125, 2436, 458, 50, 143.0f * 1920.0f / 2436.0f + 80},
};

TEST_F(Cover, HeightIsTheBannerInCanvasUnitsClampedPlusTheNotch) {
    Start();
    Frame();
    for (const CoverCase& c : kCovers) {
        SCOPED_TRACE(c.name);
        Screen::Set(c.width, c.height, c.dpi);
        // Calls the handler directly, so no ad network or waiting is involved.
        TheCover().BannerAdLoadedEvent("id", c.bannerDp);
        EXPECT_TRUE(Img().Enabled());
        EXPECT_NEAR(CoverHeight(), c.expect, 1e-3f);
    }
    // The text is that of the last case, so the iPhone X must stay at the end of the table. Its h
    // is the height before the notch's 80 is added.
    EXPECT_NE(
        UIProc::Instance()->m_txtDebug->GetText().find("COVER: 2436 / 1920 / 0.788177 / h= 112.709 / BH= 50"),
        std::string::npos);
}

// The cover's own canvas scales with the screen's height, as the cover's sum assumes, so on any
// screen it is as tall as the banner the network draws.
TEST_F(Cover, CoversTheBannersPixelsOnTallScreensAndTablets) {
    struct Screen_ {
        int width, height;
        float dpi;
    };
    const Screen_ screens[] = {{540, 960, 160}, {1080, 2340, 160}, {1080, 2340, 480}, {1536, 2048, 264}};
    Start();
    Frame();
    const Canvas* canvas = TheCover().m_canvas.Get();
    ASSERT_NE(canvas, nullptr);
    for (const Screen_& c : screens) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.dpi));
        Screen::Set(c.width, c.height, c.dpi);
        // Unlike the test above, no height is passed: the cover has to work it out from the
        // screen.
        TheCover().OnBannerAdLoadedEvent("id");
        const float bannerPx =
            AdOverlay::BannerRect(c.width, c.height, c.dpi, BannerPosition::BottomCenter).h;
        // Units times the scale factor give pixels. Half a pixel is allowed for rounding.
        EXPECT_NEAR(CoverHeight() * canvas->ScaleFactor(), bannerPx, 0.5f);
    }
}

TEST_F(Cover, FollowsTheNetworksBannerLoadsAndFailures) {
    // No timeouts and a fill rate of 1 leave nothing to chance: a banner is due after about 0.2 +
    // 0.2 seconds.
    AdNetworkSettings s;
    s.initDelay = 0.2;
    s.loadLatency = 0.2;
    s.timeoutRate = 0;
    s.fillRate = 1;
    s.bannerRefresh = 1;
    auto network = std::make_unique<SimulatedAdNetwork>(s);
    // Taken before the pointer is moved away. The object itself stays where it is, so the
    // reference can still change its settings later.
    SimulatedAdNetwork& net = *network;
    AdNetwork::SetCurrent(std::move(network));
    Start();
    Frame();
    EXPECT_FALSE(Img().Enabled()) << "hidden until a banner loads";
    RunFor(2.0f);
    ASSERT_TRUE(Img().Enabled());
    EXPECT_EQ(CoverHeight(), 100) << "50 pixels of a 540 x 960 screen";
    ASSERT_NE(net.VisibleBanner(), nullptr);

    // A refresh that fails hides the cover; the next one that loads shows it again.
    s.fillRate = 0;
    net.SetSettings(s);
    // Longer than one refresh of 1 second plus 0.2 seconds of loading, so the failing request has
    // ended by then.
    RunFor(1.3f);
    EXPECT_FALSE(Img().Enabled());
    s.fillRate = 1;
    net.SetSettings(s);
    RunFor(1.3f);
    EXPECT_TRUE(Img().Enabled());
    // The first load and the one after the failure make two.
    EXPECT_GE(Stats::Instance().GetParamInt("ad_impr_banner", 0), 2) << "each load counts";
}

} // namespace
