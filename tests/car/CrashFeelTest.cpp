#include "game/GameSceneFixture.h"

#include "car/CameraController.h"
#include "car/CameraShake.h"
#include "car/Hero.h"
#include "effects/HitStop.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <cmath>

namespace {

using CrashFeel = GameScene;

float TurnDegrees(const Quat& a, const Quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

// Level 2 opens with barrels on the straight way: a straight release crashes into them. The hit
// holds the game still for a blink of real time while the view shakes; the game's own schedule
// (game over 1.8 s of game time after the release) is the same; the car flies on, turning, rather
// than stopping where it hit.
TEST_F(CrashFeel, ACrashHoldsTheGameShakesTheViewAndTheCarTumblesOn) {
    Stats::Instance().level(2);
    Start();
    RunFor(1.0f);
    Input::FeedPointer(PointerAction::Down, 270, 480);
    for (int i = 0; i < 10; ++i)
        Frame();
    Input::FeedPointer(PointerAction::Up, 270, 480);
    Frame();
    const double released = Time::TimeSinceStartPrecise();
    LevelPart& part = *Game::Instance()->m_levelController->CurrentPart();
    Hero& car = *part.m_hero;
    CameraShake* shake = CameraShake::Instance();
    ASSERT_NE(shake, nullptr);
    ASSERT_NE(HitStop::Instance(), nullptr);
    for (int i = 0; i < 120 && !car.m_isCrashed; ++i)
        Frame();
    ASSERT_TRUE(car.m_isCrashed) << "the barrels stand on the straight way";
    const Vec3 hitAt = car.GetTransform().Position();
    const Quat hitPose = car.GetTransform().Rotation();
    const double hitTime = Time::TimeSinceStartPrecise();

    int heldFrames = 0;
    float widestShake = 0;
    while (Time::TimeScale() == 0.0f && heldFrames < 60) {
        Frame();
        ++heldFrames;
        EXPECT_EQ(Time::TimeSinceStartPrecise(), hitTime) << "game time stands still while held";
        EXPECT_EQ(car.GetTransform().Position(), hitAt);
        widestShake = std::max(widestShake, glm::length(shake->Offset()));
    }
    EXPECT_GE(heldFrames, 4);
    EXPECT_LE(heldFrames, 9) << "a blink, about a tenth of a second";
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_GT(widestShake, 0.1f) << "the view shakes through the hold";

    // Flung on and spinning for a good while, not stopped on its side where it hit.
    float path = 0, late = 0, turned = 0;
    Vec3 last = hitAt;
    for (int i = 1; i <= 60; ++i) {
        Frame();
        const Vec3 p = car.GetTransform().Position();
        path += glm::distance(last, p);
        if (i > 30 && i <= 45) late += glm::distance(last, p);
        last = p;
        turned = std::max(turned, TurnDegrees(car.GetTransform().Rotation(), hitPose));
    }
    EXPECT_GT(path, 6.0f);
    EXPECT_GT(late, 0.5f) << "still going half a second after the hit";
    EXPECT_GT(turned, 90.0f);

    // Game over comes 1.8 s of game time after the release, as without the hold.
    SceneObject* gameOver = GetScene().Find("UI/GameOver");
    ASSERT_NE(gameOver, nullptr);
    double shown = -1;
    for (int i = 0; i < 240 && shown < 0; ++i) {
        Frame();
        if (gameOver->ActiveInHierarchy()) shown = Time::TimeSinceStartPrecise();
    }
    ASSERT_GT(shown, 0);
    EXPECT_NEAR(shown - released, 1.8, 1.5 / 60);

    EXPECT_FALSE(shake->IsShaking());
    const Transform& camera = CameraController::Instance()->GetTransform();
    EXPECT_EQ(camera.Position(), part.GetCamPosition()) << "the camera is back where the stage puts it";
}

// The shake moves the camera from wherever it is put in the frame, and puts it back exactly.
TEST(CameraShakes, FollowWhereTheCameraIsPutAndLeaveItThere) {
    SceneRunner runner;
    SceneObject* camera = runner.GetScene().CreateObject("camera");
    auto* shake = camera->AddComponent<CameraShake>();
    runner.StepFrame();
    shake->Shake();
    runner.StepFrame();
    EXPECT_NE(camera->GetTransform().Position(), Vec3(0));
    // Glided elsewhere meanwhile: the wobble is about the new place.
    camera->GetTransform().SetPosition(Vec3(10, 0, 0));
    runner.StepFrame();
    EXPECT_LT(glm::distance(camera->GetTransform().Position(), Vec3(10, 0, 0)), shake->m_amplitude + 1e-4f);
    EXPECT_EQ(camera->GetTransform().Position() - shake->Offset(), Vec3(10, 0, 0));
    runner.RunFor(shake->m_duration + 0.1f);
    EXPECT_FALSE(shake->IsShaking());
    EXPECT_EQ(camera->GetTransform().Position(), Vec3(10, 0, 0));
}

// A hold ends on real time even with game time stopped, and one cut short (its object switched
// off with a level change, say) gives the time scale back.
TEST(HitStops, EndOnRealTimeAndNeverLeaveTheGameStopped) {
    SceneRunner runner;
    SceneObject* host = runner.GetScene().CreateObject("game");
    auto* stop = host->AddComponent<HitStop>();
    runner.StepFrame();
    stop->Begin();
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    const double frozen = Time::TimeSinceStartPrecise();
    runner.RunFor(stop->m_seconds + 0.05f);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_LT(Time::TimeSinceStartPrecise() - frozen, 0.06);

    stop->Begin();
    stop->Begin(); // a second hit while held starts the hold again, nothing more
    host->SetActive(false);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

} // namespace
