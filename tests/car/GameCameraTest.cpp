/*
 * Starts the real game on a tall screen and checks the camera's view angle and the backdrop
 * carried behind the level, for two different stages. Each round starts the game anew, lets it
 * settle briefly, measures, and drops the runner.
 */
#include "game/GameSceneFixture.h"

#include "car/BGColor.h"
#include "car/CameraController.h"
#include "engine/core/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"

namespace {

class GameCamera : public GameScene {
protected:
    void TearDown() override {
        Screen::Set(540, 960, 160);
        GameScene::TearDown();
    }
};

TEST_F(GameCamera, ATallPhoneGetsTheNarrowViewAndTheBackdropStandsBehindEveryStage) {
    // Set before Start, so the game's camera meets the tall screen from its first frame: 1080/2340
    // is about 0.46.
    Screen::Set(1080, 2340, 480);
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        Stats::Instance().level(level);
        Start();
        RunFor(0.1f);
        Camera* camera = Camera::Main(GetScene());
        ASSERT_TRUE(camera);
        EXPECT_FLOAT_EQ(camera->FieldOfView(), 46);

        BGColor* backdrop = BGColor::Instance();
        ASSERT_TRUE(backdrop);
        ASSERT_TRUE(backdrop->_mat);
        EXPECT_EQ(backdrop->_mat->GetShader()->Kind(), ShaderKind::Backdrop);
        // Carried by the camera, square to its view, past the level and short of the far plane.
        const Transform& ct = camera->GetTransform();
        const Transform& bt = backdrop->GetTransform();
        EXPECT_TRUE(bt.IsChildOf(&ct));
        const float depth = glm::dot(bt.Position() - ct.Position(), ct.Forward());
        EXPECT_GT(depth, 300.0f);
        EXPECT_LT(depth, camera->FarClipPlane());
        EXPECT_NEAR(glm::dot(bt.Forward(), ct.Forward()), 1.0f, 1e-4f);
        // Wide and tall enough to fill the view at that depth.
        const Vec3 size = bt.LossyScale();
        // Half the height seen at that depth. With a view of 46 degrees and a depth of 300 it is
        // 300 * tan(23), about 127, so the backdrop must be more than 254 tall.
        const float half = depth * std::tan(camera->FieldOfView() * 0.5f * Math::kDeg2Rad);
        EXPECT_GT(size.y * 40, 2 * half);
        // Width is held to the view's height as well, which is the stricter demand on an upright
        // screen.
        EXPECT_GT(size.x * 60, 2 * half);
        // Ends this round's scene before the next Start builds another.
        m_runner.reset();
    }
}

} // namespace
