#include "ui/RenderedUiScene.h"

#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"
#include "ui/UIProc.h"

#include <array>
#include <cstdlib>

namespace {

/// The shipped scene drawn into an offscreen window, once as it is and once with every widget made
/// transparent, so what the interface adds to the frame can be seen.
class InterfaceOnTop : public RenderedUiScene {
protected:
    /// Red, green and blue at a screen pixel (origin top-left).
    std::array<int, 3> At(const std::vector<uint8_t>& pixels, Vec2 p) const {
        int w = m_window.DrawableWidth();
        size_t i = (static_cast<size_t>(p.y) * static_cast<size_t>(w) + static_cast<size_t>(p.x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

TEST_F(InterfaceOnTop, PlayButtonCoversTheRoadInEitherCanvasMode) {
    Start();
    RunFor(0.5f);
    ASSERT_TRUE(Visible("UI/MainMenu/Play"));
    const Color c = Obj("UI/MainMenu/Play").GetComponent<Image>()->GetColor();
    const std::array<int, 3> button = {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                                       static_cast<int>(c.b * 255 + 0.5f)};
    // Off the label, inside the button's own colour.
    Vec2 p;
    ASSERT_TRUE(
        UILayout::ScreenPoint(*Obj("UI/MainMenu/Play").GetComponent<RectTransform>(), {0.08f, 0.5f}, p));
    for (bool cameraMode : {false, true}) {
        SCOPED_TRACE(cameraMode ? "camera mode" : "overlay");
        UIProc::Instance()->SetCanvasForStore(cameraMode);
        auto shown = Render(false);
        auto hidden = Render(true);
        auto a = At(shown, p), b = At(hidden, p);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], button[k], 6) << "channel " << k << " of the play button";
        EXPECT_NE(a, b) << "the world alone looks the same there";
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); i += 4) {
            if (shown[i] != hidden[i] || shown[i + 1] != hidden[i + 1] || shown[i + 2] != hidden[i + 2])
                ++differing;
        }
        EXPECT_GT(differing, shown.size() / 4 / 50) << "the interface covers a visible part of the frame";
    }
}

} // namespace
