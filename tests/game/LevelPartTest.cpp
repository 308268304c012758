#include "game/GameSceneFixture.h"

#include "car/Hero.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

namespace {

using Aiming = GameScene;

// Level 1's stage: launch at the origin, target 30 ahead on +z, so the sideways direction is +x and
// the car heads straight at the target.
TEST_F(Aiming, DragBendsTheArcAndSetsTheAim) {
    struct Case {
        const char* name;
        float dragPixels;
        float shotAngle;
        Vec3 middle, end;
    };
    const float full = static_cast<float>(Screen::Width());
    const Case cases[] = {
        {"no drag", 0, 0, {0, 0, 15}, {0, 0, 30}},
        // s = 24.3 px * 9 / 540 / 0.9 = 0.45: both markers to the same side.
        {"small drag", 24.3f, 0.45f / 4.05f, {-2.025f, 0, 15}, {std::sin(-0.5f), 0, 30}},
        // s clamped to 4.05: the middle stops at half the level width, the end swings back.
        {"whole screen", full, 1, {-5.5f, 0, 15}, {std::sin(-4.5f), 0, 30}},
        {"whole screen left", -full, -1, {5.5f, 0, 15}, {std::sin(4.5f), 0, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        RunFor(0.3f);
        LevelPart& stage = *Game::Instance()->m_levelController->CurrentPart();
        const float x0 = full / 2;
        Input::FeedPointer(PointerAction::Down, x0, 480);
        Frame();
        Frame();
        ASSERT_TRUE(stage.m_isReady);
        EXPECT_NEAR(stage.m_carRotOffset, 0, 1e-4f) << "the car heads straight at the target";
        Input::FeedPointer(PointerAction::Move, x0 + c.dragPixels, 480);
        RunFor(1.0f); // the markers close 40 % of the gap each frame
        EXPECT_NEAR(stage.m_shotAngle, c.shotAngle, 1e-4f);
        EXPECT_NEAR(glm::distance(stage.m_wayPoints[1]->GetTransform().Position(), c.middle), 0, 1e-3f);
        EXPECT_NEAR(glm::distance(stage.m_wayPoints[2]->GetTransform().Position(), c.end), 0, 1e-3f);
        EXPECT_FALSE(stage.m_isTramplin) << "no ramp under the preview";
        Input::FeedPointer(PointerAction::Up, x0 + c.dragPixels, 480);
        Frame();
        EXPECT_NEAR(stage.m_hero->m_shotAngleFactor, c.shotAngle, 1e-4f) << "the car gets the aim at release";
        EXPECT_FALSE(stage.m_isPartActive);
        TearDown();
        SetUp();
    }
}

TEST_F(Aiming, FirstAimingFramePlacesTheMarkersAtOnceThenTheyEase) {
    Start();
    RunFor(0.3f);
    LevelPart& stage = *Game::Instance()->m_levelController->CurrentPart();
    Transform& middle = stage.m_wayPoints[1]->GetTransform();
    const float x0 = 100;
    // Pressed while already dragged: the press position is where the drag counts from, so the
    // first aiming frame puts the middle marker on the centre line exactly.
    Input::FeedPointer(PointerAction::Down, x0, 480);
    Frame();
    Frame();
    ASSERT_TRUE(stage.m_isReady);
    EXPECT_NEAR(glm::distance(middle.Position(), Vec3(0, 0, 15)), 0, 1e-4f);
    Input::FeedPointer(PointerAction::Move, x0 + 24.3f, 480);
    Frame();
    EXPECT_NEAR(middle.Position().x, -2.025f * 0.4f, 1e-3f) << "one frame closes 40 % of the gap";
    Frame();
    EXPECT_NEAR(middle.Position().x, -2.025f * (1 - 0.6f * 0.6f), 1e-3f);
}

} // namespace
