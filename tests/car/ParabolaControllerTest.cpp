/*
 * Checks flight along parabolic arcs laid through marker objects under a root. The controller
 * reads its root in its first frame, sorts the active markers by name and makes one arc from three
 * markers, with neighbouring arcs sharing the marker between them. RefreshTransforms must then run
 * before durations and positions can be asked for; the tests either call it and query positions by
 * time, or let the controller move itself through Autostart or FollowParabola. An even number of
 * markers gives no flight at all, and the controller stays in place.
 */
#include "car/ParabolaController.h"
#include "TestSupport.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

struct Marker {
    const char* name;
    Vec3 pos;
};

class ParabolaFlight : public ::testing::Test {
protected:
    SceneObject* MakeRoot(std::initializer_list<Marker> markers) {
        SceneObject* root = scene.CreateObject("path");
        // Had the markers been read relative to the root, the expected positions would be off by
        // 100 on x.
        root->GetTransform().SetPosition({100, 0, 0}); // markers are read in world space
        for (const Marker& m : markers) {
            SceneObject* o = scene.CreateObject(m.name, &root->GetTransform());
            o->GetTransform().SetPosition(m.pos);
        }
        return root;
    }
    ParabolaController* MakeController(SceneObject* root) {
        auto* pc = scene.CreateObject("flyer")->AddComponent<ParabolaController>();
        // The root is set before the next frame, since the controller reads it there. Null is
        // allowed and counts as having no markers.
        pc->ParabolaRoot = root;
        return pc;
    }

    // Members are built in this order and destroyed in reverse: the log is listening before the
    // runner exists and until after it is gone, and the scene reference needs the runner first.
    LogCapture log;
    SceneRunner runner;
    Scene& scene = runner.GetScene();
};

} // namespace

TEST_F(ParabolaFlight, ThreeMarkersMakeOneArcClampedAtBothEnds) {
    const Vec3 a{0, 0, 0}, b{5, 5, 0}, c{10, 0, 0};
    ParabolaController* pc = MakeController(MakeRoot({{"A", a}, {"B", b}, {"C", c}}));
    EXPECT_EQ(pc->GetDuration(), 0.0f) << "no flight before the first tick";
    runner.StepFrame();
    ASSERT_TRUE(pc->parabolaFly);
    EXPECT_EQ(pc->parabolaFly->parabolas.size(), 1u);
    EXPECT_FALSE(pc->parabolaFly->parabolas[0]) << "arcs come with the first refresh";

    pc->RefreshTransforms(1);
    // The duration is the length of the two straight legs over the speed: each leg is the root of
    // 50, about 7.07, which makes 14.14 at speed 1. Equal legs put the middle marker at half the
    // time.
    EXPECT_NEAR(pc->GetDuration(), 2 * std::sqrt(50.0f), 1e-4f);
    ExpectVec(pc->GetPositionAtTime(pc->GetDuration() / 2), b);
    ExpectVec(pc->GetPositionAtTime(-5), a);
    ExpectVec(pc->GetPositionAtTime(pc->GetDuration() + 100), c);

    // Markers that move are picked up by the next refresh.
    pc->getPoints()[1]->SetPosition({5, 9, 0});
    pc->RefreshTransforms(1);
    ExpectVec(pc->GetPositionAtTime(pc->GetDuration() / 2), {5, 9, 0});
}

TEST_F(ParabolaFlight, SpeedScalesDurationAndNonPositiveCountsAsOne) {
    // Both legs are 3-4-5 triangles, so the path is 5 + 5 = 10 long and lasts 10 s at speed 1 and
    // 5 s at speed 2. Speeds 0 and -3 are taken as 1.
    ParabolaController* pc = MakeController(MakeRoot({{"A", {0, 0, 0}}, {"B", {3, 4, 0}}, {"C", {6, 0, 0}}}));
    runner.StepFrame();
    struct SpeedCase {
        float speed, duration;
    };
    for (SpeedCase k : {SpeedCase{1, 10}, {2, 5}, {0, 10}, {-3, 10}}) {
        pc->RefreshTransforms(k.speed);
        EXPECT_FLOAT_EQ(pc->GetDuration(), k.duration) << "speed " << k.speed;
    }
}

TEST_F(ParabolaFlight, FiveMarkersInNameOrderShareTheJoiningMarker) {
    // Hierarchy order differs from name order, and one marker sits a level deeper.
    SceneObject* root = MakeRoot({{"5", {40, 0, 0}}, {"1", {0, 0, 0}}, {"4", {30, 6, 0}}, {"2", {10, 4, 0}}});
    SceneObject* deep = scene.CreateObject("3", &root->FindChild("2")->GetTransform());
    deep->GetTransform().SetPosition({20, 0, 0});
    ParabolaController* pc = MakeController(root);
    runner.StepFrame();
    pc->RefreshTransforms(1);
    ASSERT_EQ(pc->getPoints().size(), 5u);
    const char* order[] = {"1", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pc->getPoints()[i]->GetSceneObject().Name(), order[i]);

    const auto& fly = *pc->parabolaFly;
    ASSERT_EQ(fly.parabolas.size(), 2u);
    ExpectVec(fly.parabolas[1]->A, {20, 0, 0});
    EXPECT_FLOAT_EQ(fly.completeDuration, fly.partDuration[0] + fly.partDuration[1]);
    int index = -1;
    float inArc = -1;
    // The time is split into an arc and the time within it: just past the first arc's duration
    // gives arc 1 at 0.001.
    fly.GetParabolaIndexAtTime(fly.partDuration[0] + 0.001f, index, inArc);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(inArc, 0.001f, 1e-4f);
    ExpectVec(pc->GetPositionAtTime(fly.partDuration[0] + 0.001f), {20, 0, 0}, 0.01f);
    // Just before and just after the join the position must be the shared marker, so the flight
    // has no jump between arcs.
    ExpectVec(pc->GetPositionAtTime(fly.partDuration[0] - 0.001f), {20, 0, 0}, 0.01f);
    // Past the end stays on the last arc with a remainder beyond its duration.
    fly.GetParabolaIndexAtTime(fly.completeDuration + 7, index, inArc);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(inArc, fly.partDuration[1] + 7, 1e-3f);
}

TEST_F(ParabolaFlight, MarkerNamesSortCharacterByCharacter) {
    // Character order gives 1, 10, 2, so the arc passes x = 0, 10 and 20. In numeric order the
    // flight would end at the marker called 10.
    ParabolaController* pc =
        MakeController(MakeRoot({{"2", {20, 0, 0}}, {"10", {10, 3, 0}}, {"1", {0, 0, 0}}}));
    runner.StepFrame();
    pc->RefreshTransforms(1);
    ExpectVec(pc->GetPositionAtTime(-1), {0, 0, 0});
    ExpectVec(pc->GetPositionAtTime(pc->GetDuration() / 2), {10, 3, 0}); // "10" is the middle marker
    ExpectVec(pc->GetPositionAtTime(pc->GetDuration() + 1), {20, 0, 0});

    struct NameCase {
        const char* before;
        const char* after;
    };
    // The bytes of the last name are above 0x7f and turn negative in a signed char, so the pair
    // also requires that they sort after the ASCII letters.
    const NameCase names[] = {
        {"1", "10"},   {"10", "2"},          {"p", "p1"},  {"a", "B"},
        {"b", "C2"},   {"marker", "Marker"}, // equal but for case: lower case first
        {"p_1", "p1"}, {"p 2", "p1"},        {"p9", "pa"}, {"z", "\xc3\xa9"}, // punctuation < digits <
                                                                              // letters < UTF-8
    };
    for (const auto& n : names) {
        EXPECT_TRUE(ParabolaController::NameLess(n.before, n.after)) << n.before << " < " << n.after;
        // The reversed pair must be false, or the order would contradict itself. The same holds
        // for equal names below, as std::sort demands of a comparison.
        EXPECT_FALSE(ParabolaController::NameLess(n.after, n.before)) << n.after << " < " << n.before;
    }
    EXPECT_FALSE(ParabolaController::NameLess("same", "same"));
}

TEST_F(ParabolaFlight, InactiveMarkersAreSkippedAndAnEvenCountFails) {
    SceneObject* root = MakeRoot({{"1", {0, 0, 0}}, {"2", {5, 5, 0}}, {"3", {10, 0, 0}}, {"4", {15, 5, 0}}});
    // Switched off before the controller's first frame, so three of the four markers are left and
    // the count is odd.
    root->FindChild("4")->SetActive(false);
    ParabolaController* odd = MakeController(root);
    runner.StepFrame();
    ASSERT_TRUE(odd->parabolaFly);
    EXPECT_EQ(odd->getPoints().size(), 3u);
    EXPECT_FALSE(log.Contains("ParabolaRoot needs odd number of points"));

    // Switching one more marker off leaves an even count for the next construction.
    root->FindChild("3")->SetActive(false);
    ParabolaController* even = MakeController(root);
    // A position away from all markers, so the fallback of staying put can be told from a point on
    // the path.
    even->GetTransform().SetPosition({7, 8, 9});
    runner.StepFrame();
    EXPECT_TRUE(log.Contains("ParabolaRoot needs odd number of points"));
    EXPECT_FALSE(even->parabolaFly);
    // Calling this without a parabolaFly must do no harm: the duration stays 0 and the point list
    // empty.
    even->RefreshTransforms(1);
    EXPECT_EQ(even->GetDuration(), 0.0f);
    EXPECT_TRUE(even->getPoints().empty());
    ExpectVec(even->GetPositionAtTime(1), {7, 8, 9}); // stays where it is

    // The message is already in the log from the even count, so it is cleared to show that the
    // missing root logs it again.
    log.lines.clear();
    MakeController(nullptr);
    runner.StepFrame();
    EXPECT_TRUE(log.Contains("ParabolaRoot needs odd number of points")) << "no root is no markers";
}

TEST_F(ParabolaFlight, SelfAnimationEndsOneTickAfterTheClockPasses) {
    ParabolaController* pc =
        MakeController(MakeRoot({{"A", {0, 0, 0}}, {"B", {5, 5, 0}}, {"C", {10, 0, 0}}}));
    pc->Speed = 4 * std::sqrt(50.0f); // 0.5 s for the arc
    // Set before the first frame, which both starts the flight and advances it by one step.
    pc->Autostart = true;
    // Exact frame times: the clock lands on the duration itself in the fourth tick.
    runner.StepFrame(0.125f);
    ASSERT_TRUE(pc->Animation);
    EXPECT_FLOAT_EQ(pc->GetDuration(), 0.5f);
    EXPECT_FLOAT_EQ(pc->animationTime, 0.125f);
    runner.StepFrame(0.125f);
    ExpectVec(pc->GetTransform().Position(), {5, 5, 0});
    runner.StepFrame(0.125f);
    runner.StepFrame(0.125f);
    // The clock now equals the duration but Animation is still on; the tick that finds the time
    // used up switches it off.
    EXPECT_TRUE(pc->Animation);
    EXPECT_EQ(pc->GetTransform().Position(), Vec3(10, 0, 0)) << "last moving tick lands on the last marker";
    runner.StepFrame(0.125f);
    EXPECT_FALSE(pc->Animation);
    // FLT_MAX is the clock's value for a finished flight.
    EXPECT_EQ(pc->animationTime, FLT_MAX);

    // Frame times that step over the duration: still one tick after it is passed.
    pc->FollowParabola();
    // FollowParabola puts the object on the first marker at once, before any frame has run.
    EXPECT_EQ(pc->GetTransform().Position(), Vec3(0, 0, 0));
    int moving = 0;
    while (pc->animationTime < pc->GetDuration()) {
        runner.StepFrame(0.03f);
        ++moving;
    }
    // 16 steps of 0.03 reach 0.48, still below 0.5, so the 17th is the last one that moves.
    EXPECT_EQ(moving, 17); // 0.51 s
    EXPECT_TRUE(pc->Animation);
    runner.StepFrame(0.03f);
    EXPECT_FALSE(pc->Animation);

    pc->FollowParabola();
    runner.StepFrame(0.03f);
    pc->StopFollow();
    runner.StepFrame(0.03f);
    EXPECT_FALSE(pc->Animation);
}

TEST_F(ParabolaFlight, NextParabolaFlagsTheTickThatChangesArc) {
    ParabolaController* pc = MakeController(MakeRoot(
        {{"1", {0, 0, 0}}, {"2", {5, 2, 0}}, {"3", {10, 0, 0}}, {"4", {15, 2, 0}}, {"5", {20, 0, 0}}}));
    pc->Speed = 10;
    runner.StepFrame();
    EXPECT_FALSE(pc->Animation) << "no autostart";
    EXPECT_EQ(pc->GetTransform().Position(), Vec3(0)) << "not moved without autostart";
    pc->FollowParabola();
    int flagged = 0;
    // The path is about 21.5 long and takes about 2.2 s at speed 10, or some 108 steps. The limit
    // of 200 only keeps a flight that never ends from hanging the test.
    for (int i = 0; i < 200 && pc->Animation; ++i) {
        runner.StepFrame(0.02f);
        if (pc->nextParabola) {
            ++flagged;
            // The flag must come in the same tick that places the object beyond the shared marker
            // at x = 10, not a tick earlier.
            EXPECT_GT(pc->GetTransform().Position().x, 10.0f) << "already on the second arc";
        }
    }
    EXPECT_FALSE(pc->Animation);
    EXPECT_EQ(flagged, 1);
}
