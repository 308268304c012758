/*
 * Checks how a colour gradient is evaluated and edited, and how a trail lays, keeps and drops its
 * points. The point tests drive a SceneRunner: they set a position, step a frame and then read
 * Points(), so a move counts only once a frame has run after it. Simulated time decides which
 * points are still there, so the frame lengths and lifetimes in these tests belong together.
 */
#include "engine/render/TrailRenderer.h"
#include "TestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Gradient.h"

#include <gtest/gtest.h>

TEST(Gradient, EvaluatesColourAndAlphaKeysApart) {
    // Colour keys and alpha keys are separate lists of {value, time}, here two against three. At t
    // = 0.25 the colour is a quarter of the way from red to blue, giving red 0.75, while alpha is
    // halfway from 1 to 0.5, giving 0.75.
    Gradient g({{Color(1, 0, 0), 0}, {Color(0, 0, 1), 1}}, {{1, 0}, {0.5f, 0.5f}, {0, 1}});
    struct Case {
        float t;
        Color expect;
    };
    // The times -1 and 2 lie outside the keys and must give the values of the first and last key.
    const Case cases[] = {{-1, {1, 0, 0, 1}},
                          {0, {1, 0, 0, 1}},
                          {0.25f, {0.75f, 0, 0.25f, 0.75f}},
                          {0.5f, {0.5f, 0, 0.5f, 0.5f}},
                          {0.75f, {0.25f, 0, 0.75f, 0.25f}},
                          {2, {0, 0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Color got = g.Evaluate(c.t);
        EXPECT_NEAR(got.r, c.expect.r, 1e-5f);
        EXPECT_NEAR(got.b, c.expect.b, 1e-5f);
        EXPECT_NEAR(got.a, c.expect.a, 1e-5f);
    }
    // Keys given out of order are put in order.
    Gradient unsorted({{Color(0, 0, 1), 1}, {Color(1, 0, 0), 0}}, {{0, 1}, {1, 0}});
    EXPECT_NEAR(unsorted.Evaluate(0).r, 1, 1e-5f);
    EXPECT_NEAR(unsorted.Evaluate(0).a, 1, 1e-5f);
}

TEST(TrailRenderer, AlphaKeysReadAndWrittenBackChangeTheTrail) {
    SceneRunner runner;
    auto* trail = runner.GetScene().CreateObject("trail")->AddComponent<TrailRenderer>();
    trail->SetColorGradient(Gradient({{Color::White(), 0}}, {{1, 0}, {0.4f, 0.5f}, {0, 1}}));
    // What the car does to a turn trail: scale the second alpha key.
    Gradient g = trail->ColorGradient();
    // This is a copy of the list, so a changed key reaches the trail only through SetAlphaKeys and
    // then SetColorGradient.
    auto keys = g.AlphaKeys();
    keys[1].alpha *= 1.5f;
    g.SetAlphaKeys(keys);
    trail->SetColorGradient(g);
    ASSERT_EQ(trail->ColorGradient().AlphaKeys().size(), 3u);
    EXPECT_NEAR(trail->ColorGradient().AlphaKeys()[1].alpha, 0.6f, 1e-6f);
    // The middle key sits exactly at 0.5, so the result is its own alpha, 0.4 * 1.5 = 0.6, with no
    // blending from its neighbours.
    EXPECT_NEAR(trail->ColorGradient().Evaluate(0.5f).a, 0.6f, 1e-6f);
}

TEST(TrailRenderer, LaysPointsWhileMovingAndTheyAgeOut) {
    SceneRunner runner;
    SceneObject* car = runner.GetScene().CreateObject("car");
    SceneObject* level = runner.GetScene().CreateObject("level");
    SceneObject* o = runner.GetScene().CreateObject("trail", &car->GetTransform());
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->SetLifetime(0.5f);
    // Ten frames of 0.02 s make 0.2 s, well under the 0.5 s lifetime, so no point ages out while
    // the ten are counted.
    for (int i = 0; i < 10; ++i) {
        car->GetTransform().SetPosition({0, 0, i * 1.0f});
        runner.StepFrame(0.02f);
    }
    ASSERT_EQ(trail->Points().size(), 10u);
    EXPECT_FLOAT_EQ(trail->Points().front().position.z, 0);
    EXPECT_FLOAT_EQ(trail->Points().back().position.z, 9);

    // Moving less than the minimum distance lays nothing.
    car->GetTransform().SetPosition({0, 0, 9.01f});
    runner.StepFrame(0.02f);
    EXPECT_EQ(trail->Points().size(), 10u);

    // Detached, it stays on the road: the car drives on, the trail lays no more points.
    o->GetTransform().SetParent(&level->GetTransform(), true);
    std::vector<Vec3> before;
    for (const auto& p : trail->Points())
        before.push_back(p.position);
    // These frames bring the total to sixteen, or 0.32 s, so even the first point is younger than
    // 0.5 s and must still be in front.
    for (int i = 0; i < 5; ++i) {
        car->GetTransform().SetPosition({0, 0, 20.0f + i});
        runner.StepFrame(0.02f);
    }
    ASSERT_FALSE(trail->Points().empty());
    EXPECT_FLOAT_EQ(trail->Points().back().position.z, 9);
    EXPECT_FLOAT_EQ(trail->Points().front().position.z, before.front().z);

    // Every laid point is gone once it is older than the trail's time; a standing trail keeps
    // only the point where it stands, from which its next movement starts.
    runner.RunFor(0.6f);
    ASSERT_EQ(trail->Points().size(), 1u);
    EXPECT_FLOAT_EQ(trail->Points()[0].position.z, o->GetTransform().Position().z);
    // The points of the drive were born in its first 0.2 s, so a later birth shows that this point
    // was renewed while the trail stood still.
    EXPECT_GT(trail->Points()[0].birth, 0.5f);
}

TEST(TrailRenderer, EmittingOffStopsNewPointsAndSwitchingOnStartsAfresh) {
    SceneRunner runner;
    SceneObject* o = runner.GetScene().CreateObject("trail");
    auto* trail = o->AddComponent<TrailRenderer>();
    // A long lifetime keeps ageing out of the test, so a change in the count comes from emitting
    // or from the object's active state.
    trail->SetLifetime(10);
    o->GetTransform().SetPosition({0, 0, 0});
    runner.StepFrame();
    trail->SetEmitting(false);
    o->GetTransform().SetPosition({0, 0, 5});
    runner.StepFrame();
    EXPECT_EQ(trail->Points().size(), 1u);
    EXPECT_FALSE(trail->DrawsHead());
    trail->SetEmitting(true);
    // Switching the object off and on drops the old point before a frame runs, so the trail does
    // not stretch from z = 0 to z = 5.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_TRUE(trail->Points().empty());
    runner.StepFrame();
    ASSERT_EQ(trail->Points().size(), 1u);
    EXPECT_FLOAT_EQ(trail->Points()[0].position.z, 5);
}
