#include "TestSupport.h"
#include "effects/EffectProc.h"
#include "effects/FxGravity.h"
#include "effects/FxMove.h"
#include "effects/FxMoveTo.h"
#include "effects/FxRotateQ.h"
#include "effects/FxRotateX.h"
#include "effects/FxRotateXYZ.h"
#include "effects/FxRotateY.h"
#include "effects/FxRotateZ.h"
#include "effects/FxScale.h"
#include "effects/FxScaleLoop.h"
#include "effects/FxScaleTo.h"
#include "effects/FxTurnActive.h"
#include "engine/core/Scene.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}
void ExpectRotation(const Quat& got, const Quat& want) {
    EXPECT_LT(Math::Angle(got, want), 0.01f);
}

class EffectCatalogue : public ::testing::Test {
protected:
    EffectCatalogue() {
        // A turned and moved parent tells world values from local ones.
        parent->GetTransform().SetPosition({10, 0, 0});
        parent->GetTransform().SetRotation(Math::Euler(0, 90, 0));
        obj->GetTransform().SetLocalPosition({1, 2, 3});
    }
    /// Frames until the queue is empty; the seconds it took.
    float RunUntilDone(float frame = App::kHeadlessFrameTime, float limit = 200) {
        float t = 0;
        while (proc->HasEffects() && t < limit) {
            runner.StepFrame(frame);
            t += frame;
        }
        return t;
    }

    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* obj = scene.CreateObject("obj", &parent->GetTransform());
    EffectProc* proc = EffectProc::GetProc(obj);
};

struct KindCase {
    const char* name;
    std::function<std::unique_ptr<Effect>()> make;
    float duration;
    std::function<void(const Transform&)> check;
};

const Vec3 kStartLocal{1, 2, 3};

const KindCase kKinds[] = {
    {"move to world", [] { return std::make_unique<FxMoveTo>(Vec3(5, 6, 7), false, 0.3f, false); }, 0.3f,
     [](const Transform& t) {
         ExpectVec(t.Position(), {5, 6, 7});
     }},
    {"move to local", [] { return std::make_unique<FxMoveTo>(Vec3(5, 6, 7), true, 0.3f, false); }, 0.3f,
     [](const Transform& t) { EXPECT_EQ(t.LocalPosition(), Vec3(5, 6, 7)); }},
    {"move by offset", [] { return std::make_unique<FxMove>(Vec3(0.5f, 0, -3), 0.25f, false); }, 0.25f,
     [](const Transform& t) { EXPECT_EQ(t.LocalPosition(), Vec3(1.5f, 2, 0)); }},
    {"rotate to world",
     [] { return std::make_unique<FxRotateQ>(Math::Identity(), Math::Euler(0, 45, 0), false, 0.3f, false); },
     0.3f, [](const Transform& t) { ExpectRotation(t.Rotation(), Math::Euler(0, 45, 0)); }},
    {"rotate to local",
     [] { return std::make_unique<FxRotateQ>(Math::Identity(), Math::Euler(30, 0, 0), true, 0.3f, false); },
     0.3f, [](const Transform& t) { ExpectRotation(t.LocalRotation(), Math::Euler(30, 0, 0)); }},
    {"rotate x local", [] { return std::make_unique<FxRotateX>(0, 30, true, 0.2f, false); }, 0.2f,
     [](const Transform& t) {
         ExpectVec(t.LocalEulerAngles(), {30, 0, 0});
     }},
    {"rotate y world", [] { return std::make_unique<FxRotateY>(0, 120, false, 0.2f, false); }, 0.2f,
     [](const Transform& t) {
         ExpectVec(t.EulerAngles(), {0, 120, 0});
     }},
    {"rotate z local, negative", [] { return std::make_unique<FxRotateZ>(0, -40, true, 0.2f, false); }, 0.2f,
     [](const Transform& t) {
         ExpectVec(t.LocalEulerAngles(), {0, 0, 320});
     }},
    {"rotate xyz", [] { return std::make_unique<FxRotateXYZ>(Vec3(0), Vec3(10, 20, 30), 0.2f, false); }, 0.2f,
     [](const Transform& t) { ExpectRotation(t.LocalRotation(), Math::Euler(10, 20, 30)); }},
    {"scale uniform", [] { return std::make_unique<FxScale>(0.5f, 2.0f, 0.3f, false); }, 0.3f,
     [](const Transform& t) { EXPECT_EQ(t.LocalScale(), Vec3(2)); }},
    {"scale per axis", [] { return std::make_unique<FxScale>(Vec3(1), Vec3(1, 2, 3), 0.3f, false); }, 0.3f,
     [](const Transform& t) { EXPECT_EQ(t.LocalScale(), Vec3(1, 2, 3)); }},
    {"scale to", [] { return std::make_unique<FxScaleTo>(Vec3(3, 0.5f, 3), 0.3f, false); }, 0.3f,
     [](const Transform& t) { EXPECT_EQ(t.LocalScale(), Vec3(3, 0.5f, 3)); }},
    {"turn off", [] { return std::make_unique<FxTurnActive>(false, 0.2f, false); }, 0.2f,
     [](const Transform& t) { EXPECT_FALSE(t.GetSceneObject().ActiveSelf()); }},
    {"pause changes nothing", [] { return std::make_unique<Effect>(0.3f); }, 0.3f,
     [](const Transform& t) {
         EXPECT_EQ(t.LocalPosition(), kStartLocal);
         EXPECT_EQ(t.LocalScale(), Vec3(1));
         EXPECT_EQ(t.LocalRotation(), Math::Identity());
     }},
};

} // namespace

TEST_F(EffectCatalogue, EachKindEndsInItsEndStateAfterItsDuration) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.name);
        obj->SetActive(true);
        obj->GetTransform().SetLocalPosition(kStartLocal);
        obj->GetTransform().SetLocalRotation(Math::Identity());
        obj->GetTransform().SetLocalScale(Vec3(1));
        proc->AddEffect(k.make());
        float took = 0;
        while (proc->HasEffects() && took < 5) {
            runner.StepFrame();
            took += App::kHeadlessFrameTime;
        }
        EXPECT_FALSE(proc->HasEffects());
        EXPECT_GE(took, k.duration);
        EXPECT_LE(took, k.duration + 2.5f * App::kHeadlessFrameTime);
        k.check(obj->GetTransform());
    }
}

TEST_F(EffectCatalogue, SwellAndShrinkBackToExactlyOne) {
    proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.25f, 0.2f, false));
    proc->AddEffect(std::make_unique<FxScale>(1.25f, 1.0f, 0.2f, false));
    float peak = 0;
    bool shrinking = false;
    while (proc->HasEffects()) {
        runner.StepFrame();
        float s = obj->GetTransform().LocalScale().x;
        if (s < peak) shrinking = true;
        EXPECT_TRUE(!shrinking || s <= peak) << "one swell, one shrink";
        peak = std::max(peak, s);
    }
    EXPECT_EQ(peak, 1.25f);
    EXPECT_EQ(obj->GetTransform().LocalScale(), Vec3(1));
}

TEST_F(EffectCatalogue, MoveTakesItsStartWhenReachedNotWhenQueued) {
    obj->GetTransform().SetPosition({0, 0, 0});
    proc->AddEffect(std::make_unique<Effect>(0.3f));
    FxMoveTo* move = proc->AddEffect(std::make_unique<FxMoveTo>(Vec3(10, 0, 0), false, 0.5f, false));
    runner.RunFor(0.1f);
    obj->GetTransform().SetPosition({0, 5, 0}); // someone else moves it during the pause
    runner.RunFor(0.25f);
    ASSERT_TRUE(move->isStarted());
    ExpectVec(move->startPos(), {0, 5, 0});
    EXPECT_EQ(move->endPos(), Vec3(10, 0, 0));
    while (proc->HasEffects()) {
        runner.StepFrame();
        Vec3 p = obj->GetTransform().Position();
        EXPECT_NEAR(p.y, 5 - p.x / 2, 1e-3f) << "on the line from the late start";
    }
    ExpectVec(obj->GetTransform().Position(), {10, 0, 0});
}

TEST_F(EffectCatalogue, TwentyTurnsOverNinetyNineSecondsFastestFirst) {
    proc->AddEffect(std::make_unique<FxRotateY>(0, 7200, true, 99, false));
    float turned = 0;
    float previous = 0;
    float at10 = 0, at50 = 0;
    for (int frame = 1; proc->HasEffects(); ++frame) {
        runner.StepFrame(0.05f);
        float y = obj->GetTransform().LocalEulerAngles().y;
        turned += Math::DeltaAngle(previous, y); // unwrapped: the angle itself is read back in [0, 360)
        previous = y;
        if (frame == 199) at10 = turned; // 9.9 s of life: started in the first frame
        if (frame == 991) at50 = turned; // 49.5 s
    }
    EXPECT_NEAR(turned, 7200, 0.1f);
    EXPECT_NEAR(at10, 7200 * std::sin(0.05f * std::numbers::pi_v<float>), 1);
    EXPECT_GT(at50, 7200 - at50) << "more turns in the first half than in the second";
}

TEST_F(EffectCatalogue, SingleAxisRotationsOnOneObjectKeepEachOthersAxis) {
    proc->AddEffect(std::make_unique<FxRotateX>(0, 30, true, 0.3f, true));
    proc->AddEffect(std::make_unique<FxRotateY>(0, 60, true, 0.5f, false));
    RunUntilDone();
    ExpectVec(obj->GetTransform().LocalEulerAngles(), {30, 60, 0});
}

TEST_F(EffectCatalogue, TurnActiveWhenItsTimeIsUp) {
    SceneObject* light = scene.CreateObject("light", &obj->GetTransform());
    proc->AddEffect(std::make_unique<Effect>(0.2f));
    proc->AddEffect(std::make_unique<FxTurnActive>(false, 0.5f, false))->SetTargetObjName("light");
    runner.RunFor(0.65f);
    EXPECT_TRUE(light->ActiveSelf()) << "0.5 s after it is reached, not after it is queued";
    runner.RunFor(0.1f);
    EXPECT_FALSE(light->ActiveSelf());

    proc->AddEffect(std::make_unique<FxTurnActive>(true, 0, false))->SetTargetObjName("light");
    runner.StepFrame();
    EXPECT_TRUE(light->ActiveSelf()) << "zero duration: in the tick it is reached";
}

TEST_F(EffectCatalogue, GravityThrowsUpThenDownForTwoSeconds) {
    obj->GetTransform().SetPosition({0, 0, 0});
    proc->AddEffect(std::make_unique<FxGravity>());
    runner.StepFrame(0.02f);
    // Velocity in units per tick, bent by 0.5 per second of frame time.
    ExpectVec(obj->GetTransform().Position(), {0, 0.2f - 0.5f * 0.02f, 0}, 1e-5f);
    proc->AddEffect(std::make_unique<FxScale>(1.0f, 2.0f, 0.1f, false));
    runner.StepFrame(0.02f); // the scale's first tick shows its start
    runner.StepFrame(0.02f);
    EXPECT_NE(obj->GetTransform().LocalScale(), Vec3(1)) << "gravity does not hold the queue";
    float highest = 0;
    while (proc->HasEffects()) {
        runner.StepFrame(0.02f);
        highest = std::max(highest, obj->GetTransform().Position().y);
    }
    float y = obj->GetTransform().Position().y;
    EXPECT_LT(y, highest) << "falls after the top";
    runner.RunFor(0.5f);
    EXPECT_EQ(obj->GetTransform().Position().y, y) << "done after 2 s";
}

TEST_F(EffectCatalogue, ScaleLoopPulsesForGood) {
    proc->AddEffect(std::make_unique<FxScaleLoop>(1, 3, std::numbers::pi_v<float>));
    // Exact frame times: started in the first tick, life 0.5 s in the fifth, 1 s in the ninth.
    for (int i = 0; i < 5; ++i)
        runner.StepFrame(0.125f);
    ExpectVec(obj->GetTransform().LocalScale(), Vec3(3), 1e-4f);
    for (int i = 0; i < 4; ++i)
        runner.StepFrame(0.125f);
    ExpectVec(obj->GetTransform().LocalScale(), Vec3(1), 1e-4f);
    runner.RunFor(10);
    EXPECT_TRUE(proc->HasEffects());
}
