/*
 * Plays level 1 in the whole game scene and launches the car with pointer events instead of
 * calling Shot. Both tests wait out the input delay, press, release and let the launch wait pass
 * before they look at the car of the current level part. One then checks that a crash ends the
 * game a single time, the other that the car moves evenly from one drawn frame to the next.
 */
#include "game/GameSceneFixture.h"

#include "car/Hero.h"
#include "engine/physics/BoxCollider.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <algorithm>

namespace {

using CarInGame = GameScene;

TEST_F(CarInGame, ACrashReachesTheGameDriverOnce) {
    Stats::Instance().level(1);
    Start();
    RunFor(0.3f); // past the input delay
    Input::FeedPointer(PointerAction::Down, 270, 480);
    for (int i = 0; i < 3; ++i)
        Frame();
    Input::FeedPointer(PointerAction::Up, 270, 480);
    RunFor(0.3f);
    Hero& car = *Game::Instance()->m_levelController->CurrentPart()->m_hero;
    ASSERT_TRUE(car.m_isOnTrajectory);

    SceneObject* wall = GetScene().CreateObject("Wall");
    wall->SetTag("Building");
    // Far off the road, so the contacts come from the direct calls below.
    wall->GetTransform().SetPosition(Vec3(50, 0, 0));
    auto* collider = wall->AddComponent<BoxCollider>();
    collider->SetTrigger(true);
    car.OnTriggerEnter(*collider);
    // Repeated within the same frame and again after one, so neither case may report a second
    // failure.
    car.OnTriggerEnter(*collider);
    Frame();
    car.OnTriggerEnter(*collider);

    EXPECT_TRUE(Game::Instance()->IsGameOver());
    const auto names = Names("engine");
    EXPECT_EQ(std::count(names.begin(), names.end(), "STAGE_FAIL"), 1);
}

TEST_F(CarInGame, TheDrivingCarIsDrawnFurtherAlongEveryFrame) {
    Stats::Instance().level(1);
    Start();
    Hero* car = nullptr;
    std::vector<Vec3> drawn;
    // Nothing is recorded while car is null, which keeps the frames before the launch out of the
    // list.
    m_runner->GetApp().m_onRender = [&](Scene&) {
        if (car) drawn.push_back(car->GetTransform().Position());
    };
    RunFor(0.3f);
    Input::FeedPointer(PointerAction::Down, 270, 480);
    Frame();
    Input::FeedPointer(PointerAction::Up, 270, 480);
    RunFor(0.25f); // past the launch wait
    car = Game::Instance()->m_levelController->CurrentPart()->m_hero.Get();
    ASSERT_TRUE(car);
    ASSERT_TRUE(car->m_isOnTrajectory);
    RunFor(0.4f);
    ASSERT_TRUE(car->m_isOnTrajectory) << "still on its way";
    // 0.4 s at 60 frames a second gives about 24 positions, so 20 leaves some slack.
    ASSERT_GE(drawn.size(), 20u);
    for (size_t i = 1; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        // 40 units a second at 60 frames a second; the arc bends a little.
        const float step = glm::distance(drawn[i], drawn[i - 1]);
        // A steady frame covers 40 / 60, about 0.67 units. A position that only changed with the
        // 0.8 unit physics ticks would show steps of 0 or 0.8, and both fall outside these limits.
        EXPECT_GT(step, 0.5f);
        EXPECT_LT(step, 0.8f);
    }
}

} // namespace
