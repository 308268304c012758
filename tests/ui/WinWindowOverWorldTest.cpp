#include "ui/RenderedUiScene.h"

#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UISystem.h"
#include "game/Game.h"
#include "game/LevelController.h"

#include <algorithm>
#include <cstdlib>

namespace {

/// Level 1 played to its win window in an offscreen window, drawn once with the level and once
/// without it: what the level adds to the frame is what shows through the window.
class WinOverWorld : public RenderedUiScene {};

TEST_F(WinOverWorld, NothingOfTheLevelShowsThroughThePreviewAndLittleThroughTheBackdrop) {
    m_data.Write("play.txt", "0.50 down 135 240\n0.90 up 135 240\n");
    std::string error;
    ASSERT_TRUE(Input::StartReplay((m_data.Path() / "play.txt").string(), error)) << error;
    Start();
    RunFor(4.0f);
    ASSERT_TRUE(Visible("UI/GameWin")) << "level 1 parked";
    ASSERT_TRUE(Visible("UI/GameWin/CarArea/CarRoot")) << "the next car's preview is up";
    const auto withLevel = Render();
    // Everything of the level but its light, which lights the preview too.
    Transform& level = Game::Instance()->m_levelController->GetTransform();
    for (size_t c = 0; c < level.ChildCount(); ++c) {
        SceneObject& child = level.GetChild(c)->GetSceneObject();
        if (!child.GetComponent<Light>()) child.SetActive(false);
    }
    const auto withoutLevel = Render();

    const RectTransform& area = *Obj("UI/GameWin/CarArea").GetComponent<RectTransform>();
    const int w = m_window.DrawableWidth();
    int inArea = 0, worst = 0;
    // The panel is a rounded shape; its middle band lies inside it whatever the corners.
    for (float u = 0.3f; u <= 0.7f; u += 0.02f) {
        for (float v = 0.1f; v <= 0.9f; v += 0.02f) {
            Vec2 p;
            ASSERT_TRUE(UILayout::ScreenPoint(area, {u, v}, p));
            const size_t i =
                (static_cast<size_t>(p.y) * static_cast<size_t>(w) + static_cast<size_t>(p.x)) * 4;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(withLevel[i + k] - withoutLevel[i + k]));
            ++inArea;
        }
    }
    EXPECT_GT(inArea, 300);
    EXPECT_EQ(worst, 0) << "the level shows through the preview's panel";

    // Elsewhere the backdrop dims the level so far that no part of it stands out.
    int backdropWorst = 0;
    for (size_t i = 0; i < withLevel.size(); i += 4) {
        for (int k = 0; k < 3; ++k)
            backdropWorst = std::max(backdropWorst, std::abs(withLevel[i + k] - withoutLevel[i + k]));
    }
    EXPECT_GT(backdropWorst, 0) << "the level is still there, dimmed";
    EXPECT_LE(backdropWorst, 48) << "something of the level shines through the backdrop";
}

} // namespace
