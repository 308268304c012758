#include "ui/UiSceneFixture.h"

#include "actors/Target.h"
#include "engine/render/Camera.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "game/LineHeight.h"
#include "ui/TutorialHand.h"

namespace {

class Tutorial : public UiScene {
protected:
    TutorialHand& Lesson() { return *GetScene().FindObjectOfType<TutorialHand>(); }
    bool Showing() { return Visible("UI/Tutorial/Lesson"); }
    /// How far the arc's middle lies right of the straight line from car to target, in pixels.
    static float BendRight(Vec2 from, Vec2 to, Vec2 middle) {
        const Vec2 along = to - from;
        const Vec2 right = glm::normalize(Vec2(-along.y, along.x)); // screen y points down
        return glm::dot(middle - 0.5f * (from + to), right);
    }
    Vec2 ScreenOf(const Vec3& world) {
        const Vec3 p = Camera::Main(GetScene())->WorldToScreenPoint(world, 540, 960);
        return Vec2(p.x, p.y);
    }
};

// The hand teaches what the game does: the arc it shows bends against the drag, as the real
// preview does when the player drags the same way; the first shot ends the lesson.
TEST_F(Tutorial, HandDragsAndTheArcBendsTheWayTheGameBendsItUntilTheFirstShot) {
    Start();
    RunFor(0.5f);
    EXPECT_FALSE(Showing()) << "not under the main menu";
    Tap("UI/MainMenu/Play");
    RunFor(0.1f);
    ASSERT_TRUE(Showing());

    LevelPart& stage = *Game::Instance()->m_levelController->CurrentPart();
    const Vec2 car = ScreenOf(stage.GetCarPosition());
    const Vec2 target = ScreenOf(stage.m_target->GetTransform().Position());
    TutorialHand& lesson = Lesson();
    const size_t middle = lesson.m_dots.size() / 2;
    float handRight = 0, lessonBend = 0;
    for (int frame = 0; frame < 150 && handRight < 100; ++frame) {
        Frame();
        handRight = CentreOf(*lesson.m_hand).x - 270;
        lessonBend = BendRight(car, target, CentreOf(*lesson.m_dots[middle]));
    }
    ASSERT_GT(handRight, 100) << "the hand swings right";
    EXPECT_LT(lessonBend, -20) << "and the arc it shows bends left";

    // The player drags right the same way: the game's own preview bends left too.
    Input::FeedPointer(PointerAction::Down, 270, 700);
    Frame();
    EXPECT_FALSE(Showing()) << "out of the way while the finger is down";
    Input::FeedPointer(PointerAction::Move, 270 + handRight, 700);
    RunFor(0.5f);
    const auto& preview = stage.m_shotWay;
    ASSERT_FALSE(preview.empty());
    const Vec2 shown = ScreenOf(preview[preview.size() / 2]->GetTransform().Position());
    EXPECT_LT(BendRight(car, target, shown), -20) << "the game bends it left as the lesson said";

    Input::FeedPointer(PointerAction::Move, 270, 700);
    RunFor(0.3f);
    Input::FeedPointer(PointerAction::Up, 270, 700);
    Frame();
    for (int tenth = 0; tenth < 40; ++tenth) {
        RunFor(0.1f);
        ASSERT_FALSE(Showing()) << tenth / 10.0f << " s after the shot";
    }
}

TEST_F(Tutorial, OnlyTheFirstLevelTeaches) {
    Stats::Instance().level(2);
    Start();
    RunFor(0.5f);
    Tap("UI/MainMenu/Play");
    RunFor(1.0f);
    EXPECT_FALSE(Showing());
}

} // namespace
