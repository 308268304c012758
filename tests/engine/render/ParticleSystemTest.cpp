/*
 * Runs particle systems loaded from scene text and checks how many particles live, how they move
 * and fade, and that they leave the game's random numbers alone. Each test wraps the component's
 * fields in a one-object scene, advances time through a SceneRunner and then reads the component's
 * state.
 */
#include "engine/render/ParticleSystem.h"
#include "TestSupport.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>

namespace {
// Takes the component's JSON fields without braces and places the object at height 10. A failed
// load is reported here and gives null, so callers assert on the result before using it.
ParticleSystem* Load(SceneRunner& runner, const std::string& fields) {
    std::string scene =
        R"({"objects": [{"name": "fx", "position": [0, 10, 0], "components": [{"type": "ParticleSystem", )" +
        fields + "}]}]}";
    std::string error;
    if (!SceneLoader::LoadSceneText("fx.json", scene, runner.GetScene(), error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return runner.GetScene().Find("fx")->GetComponent<ParticleSystem>();
}
} // namespace

TEST(ParticleSystem, BurstsRateAndTheEndOfAShot) {
    struct Case {
        const char* name;
        const char* fields;
        float runFor;
        size_t expectCount;
        bool expectPlaying;
    };
    // Long lifetimes of 5 keep particles from dying during the run, so counts are exact: 20 per
    // second for 1 second is 20. The looping case bursts at 0, 0.5 and 1.0 within 1.2 seconds,
    // giving 3 x 3 = 9. In the ended shot, particles live 0.3 seconds, so none remain at 1.0 and
    // playing has stopped.
    const Case cases[] = {
        {"one burst",
         R"("rateOverTime": 0, "bursts": [{"time": 0, "count": 25}], "looping": false, "startLifetime": [5, 5])",
         0.1f, 25, true},
        {"burst later",
         R"("rateOverTime": 0, "bursts": [{"time": 0.5, "count": 7}], "startLifetime": [5, 5])", 0.4f, 0,
         true},
        {"rate per second", R"("rateOverTime": 20, "duration": 5, "startLifetime": [5, 5])", 1.0f, 20, true},
        {"looping bursts",
         R"("rateOverTime": 0, "duration": 0.5, "bursts": [{"time": 0, "count": 3}], "startLifetime": [5, 5])",
         1.2f, 9, true},
        {"shot ends",
         R"("rateOverTime": 0, "duration": 0.5, "looping": false, "bursts": [{"time": 0, "count": 3}], "startLifetime": [0.3, 0.3])",
         1.0f, 0, false},
        {"capped", R"("rateOverTime": 1000, "maxParticles": 40, "startLifetime": [5, 5])", 1.0f, 40, true},
        {"not on awake", R"("rateOverTime": 50, "playOnAwake": false)", 1.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRunner runner;
        ParticleSystem* ps = Load(runner, c.fields);
        ASSERT_TRUE(ps);
        runner.RunFor(c.runFor);
        EXPECT_EQ(ps->ParticleCount(), c.expectCount);
        EXPECT_EQ(ps->IsPlaying(), c.expectPlaying);
    }
}

TEST(ParticleSystem, ParticlesFallFadeAndAreClearedWhenSwitchedOff) {
    SceneRunner runner;
    // A point shape and zero start speed leave gravity as the only source of movement.
    ParticleSystem* ps =
        Load(runner, R"("rateOverTime": 0, "bursts": [{"time": 0, "count": 10}], "looping": false,
        "startSpeed": [0, 0], "gravity": 1, "startLifetime": [2, 2], "shape": "Point",
        "colorOverLifetime": {"colorKeys": [], "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]})");
    ASSERT_TRUE(ps);
    // One short frame is enough for the burst at time 0.
    runner.StepFrame(0.02f);
    ASSERT_EQ(ps->ParticleCount(), 10u);
    runner.RunFor(1.0f);
    for (const auto& p : ps->Particles()) {
        // The fall is about 4.9 in one second, so the limit of 4 leaves room for the step size:
        // particles from height 10 must be below 6.
        EXPECT_LT(p.position.y, 10 - 4); // about g t² / 2 below the start after a second
        // Alpha runs from 1 to 0 over the lifetime; at age 1 of 2 it is 0.5.
        EXPECT_NEAR(ps->ColorAt(p).a, 1 - p.age / p.lifetime, 1e-4f);
    }
    ps->GetSceneObject().SetActive(false);
    // No frame is run in between, so switching off has to clear the particles at once.
    EXPECT_EQ(ps->ParticleCount(), 0u);
    // Switched on again it plays its shot afresh.
    ps->GetSceneObject().SetActive(true);
    runner.StepFrame(0.02f);
    EXPECT_EQ(ps->ParticleCount(), 10u);
}

TEST(ParticleSystem, EffectsLeaveTheGamesRandomSequenceAlone) {
    Random::Seed(99);
    float first = Random::Value();
    // Seeding again makes the next value equal to first, unless something draws from the sequence
    // in between.
    Random::Seed(99);
    {
        SceneRunner runner;
        ParticleSystem* ps = Load(
            runner, R"("rateOverTime": 200, "startSpeed": [1, 5], "startColors": [[1, 0, 0], [0, 1, 0]])");
        ASSERT_TRUE(ps);
        runner.RunFor(0.5f);
        // About 100 particles are expected from 200 per second. Without this check, a system that
        // emitted nothing would pass the test.
        EXPECT_GT(ps->ParticleCount(), 50u);
    }
    EXPECT_EQ(Random::Value(), first);
}
