#include "game/GameSceneFixture.h"

#include "engine/render/Camera.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/BannerCover.h"
#include "ui/UIProc.h"

namespace {

class ScreenResize : public GameScene {
protected:
    void TearDown() override {
        GameScene::TearDown();
        Screen::Set(540, 960, 160);
    }
};

// The window is resized while a banner shows: in the next frame the camera, the interface and the
// banner's cover all fit the new screen, and back again.
TEST_F(ScreenResize, TheViewTheInterfaceAndTheBannerCoverFollowTheScreen) {
    AdNetworkSettings s;
    s.initDelay = 0.2;
    s.loadLatency = 0.2;
    s.timeoutRate = 0;
    s.fillRate = 1;
    s.bannerRefresh = 1000; // no reload to hide a cover that would not follow
    AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(s));
    Screen::Set(540, 960, 160);
    Start();
    RunFor(2.0f);
    Camera* camera = GetScene().Find("Main Camera")->GetComponent<Camera>();
    RectTransform* ui = GetScene().Find("UI")->GetComponent<RectTransform>();
    BannerCover& cover = *UIProc::Instance()->m_bannerCover;
    ASSERT_TRUE(cover.GetComponent<Image>()->Enabled()) << "a banner is showing";

    struct Step {
        const char* name;
        int width, height;
        float fov;
        Vec2 canvas; ///< the 1080-wide canvas, matched on the width
        float cover; ///< the banner's pixels in canvas units of the height
    } const steps[] = {
        {"the reference phone", 540, 960, 50, {1080, 1920}, 100},
        // 16 inches across at 160 dpi: a 90-pixel banner, 1920 / 2340 of it.
        {"a tall phone's shape", 1080, 2340, 46, {1080, 2340}, 90.0f * 1920.0f / 2340.0f},
        // The column of a 1280 x 720 window: 50 pixels, 1920 / 720 of them.
        {"a landscape window's column", 405, 720, 50, {1080, 1920}, 50.0f * 1920.0f / 720.0f},
        {"back to the reference", 540, 960, 50, {1080, 1920}, 100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Screen::Set(step.width, step.height, 160);
        Frame();
        EXPECT_FLOAT_EQ(camera->FieldOfView(), step.fov);
        EXPECT_NEAR(ui->Size().x, step.canvas.x, 0.5f);
        EXPECT_NEAR(ui->Size().y, step.canvas.y, 0.5f);
        EXPECT_NEAR(cover.GetComponent<RectTransform>()->SizeDelta().y, step.cover, 1e-3f);
    }
}

} // namespace
