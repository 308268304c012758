#include "PhysicsTestScene.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Drives its object along +x at a constant speed on the physics tick, the way the car runs its arc.
class Drive : public Component {
public:
    float m_speed = 40; ///< units per second

    void FixedUpdate() override {
        GetTransform().SetPosition(GetTransform().Position() + Vec3(m_speed * Time::FixedDeltaTime(), 0, 0));
    }
    static void Reflect(TypeBuilder<Drive>&) {}
};

/// Puts its object somewhere else in one frame tick, as an effect or a stage change would.
class PlaceOnFrameTick : public Component {
public:
    bool m_pending = false;
    Vec3 m_to{0};

    void Update() override {
        if (!m_pending) return;
        GetTransform().SetPosition(m_to);
        m_pending = false;
    }
    static void Reflect(TypeBuilder<PlaceOnFrameTick>&) {}
};

struct Track {
    std::vector<float> drawn; ///< x as the frame was drawn
    std::vector<float> logic; ///< x after the frame, as the game sees it
};

/// A kinematic car driven at 40 units per second for `frames` frames of 1/60 s, with or without
/// a draw hook.
Track DriveCar(int frames, bool draw) {
    SceneRunner runner;
    SceneObject* car = MakeBox(runner.GetScene(), "Car", Vec3(0));
    MakeBody(car, true, false);
    car->AddComponent<Drive>();
    Track track;
    if (draw) {
        runner.GetApp().m_onRender = [&](Scene&) { track.drawn.push_back(car->GetTransform().Position().x); };
    }
    for (int i = 0; i < frames; ++i) {
        runner.StepFrame();
        track.logic.push_back(car->GetTransform().Position().x);
    }
    return track;
}

} // namespace

TEST(DrawInterpolation, ACarAtConstantSpeedIsDrawnFurtherEveryFrame) {
    Track track = DriveCar(60, true);
    ASSERT_EQ(track.drawn.size(), 60u);
    // The fault being mended: 50 steps a second under 60 frames leave some frames with no step.
    int repeats = 0;
    for (size_t i = 1; i < track.logic.size(); ++i)
        repeats += track.logic[i] == track.logic[i - 1] ? 1 : 0;
    EXPECT_GE(repeats, 9);
    // Drawn, the car advances by the same 40/60 units every frame once two steps are known.
    for (size_t i = 3; i < track.drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(track.drawn[i] - track.drawn[i - 1], 40.0f / 60.0f, 1e-3f);
    }
    // At most one step behind the physics pose, never ahead of it.
    for (size_t i = 0; i < track.drawn.size(); ++i) {
        EXPECT_LE(track.drawn[i], track.logic[i] + 1e-5f);
        EXPECT_GE(track.drawn[i], track.logic[i] - 0.8f - 1e-4f);
    }
}

TEST(DrawInterpolation, DrawingLeavesTheGameExactlyAsItWas) {
    Track drawn = DriveCar(90, true);
    Track plain = DriveCar(90, false);
    ASSERT_EQ(drawn.logic.size(), plain.logic.size());
    for (size_t i = 0; i < plain.logic.size(); ++i)
        EXPECT_EQ(drawn.logic[i], plain.logic[i]) << "frame " << i;
}

TEST(DrawInterpolation, ChildrenFollowTheDrawnPoseAndFrameTickMovesAreShownAtOnce) {
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* car = MakeBox(scene, "Car", Vec3(0));
    MakeBody(car, true, false);
    car->AddComponent<Drive>();
    SceneObject* eye = scene.CreateObject("Eye", &car->GetTransform());
    eye->GetTransform().SetLocalPosition(Vec3(0, 3, -5));
    // A dynamic box falling freely: drawn between its last two step poses.
    SceneObject* box = MakeBox(scene, "Box", Vec3(0, 50, 20));
    MakeBody(box, false, true);

    Vec3 carDrawn{0}, eyeDrawn{0}, boxDrawn{0};
    runner.GetApp().m_onRender = [&](Scene&) {
        carDrawn = car->GetTransform().Position();
        eyeDrawn = eye->GetTransform().Position();
        boxDrawn = box->GetTransform().Position();
    };
    for (int i = 0; i < 20; ++i)
        runner.StepFrame();
    const float boxBefore = box->GetTransform().Position().y;
    runner.StepFrame();
    const float boxAfter = box->GetTransform().Position().y;
    EXPECT_LT(carDrawn.x, car->GetTransform().Position().x);
    EXPECT_NEAR(glm::distance(eyeDrawn, carDrawn + Vec3(0, 3, -5)), 0.0f, 1e-4f);
    EXPECT_GE(boxDrawn.y, std::min(boxBefore, boxAfter) - 0.5f);
    EXPECT_GT(boxDrawn.y, boxAfter); // falling: the drawn box trails the simulated one
    EXPECT_LE(boxDrawn.y, 50.0f);

    // A move made outside the steps (a frame tick, an effect) is drawn where it was put.
    car->GetComponent<Drive>()->SetEnabled(false);
    auto* place = car->AddComponent<PlaceOnFrameTick>();
    runner.StepFrame();
    place->m_to = Vec3(-30, 0, 0);
    place->m_pending = true;
    runner.StepFrame();
    EXPECT_EQ(carDrawn, Vec3(-30, 0, 0));
    // and it stays there: no blend back towards where the steps last left it.
    for (int i = 0; i < 3; ++i) {
        runner.StepFrame();
        EXPECT_EQ(carDrawn, Vec3(-30, 0, 0));
    }
}
