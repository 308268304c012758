/*
 * Sweeps boxes through small physics scenes and checks which colliders they meet, in what order
 * and at what distance. A table of cases runs down one shared lane of obstacles, while the turning
 * and refusal tests place a single box of their own. Each test builds its objects, steps one frame
 * and only then queries the PhysicsWorld. A sweep replaces the contents of the hit list it is
 * given and returns their number, so one list serves many sweeps.
 */
#include "PhysicsTestScene.h"
#include "TestSupport.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Has to stay above kSweeps, which shifts by it: globals of one source file are initialised in the
// order they are written.
const int kRaycastLayer = Layers::NameToLayer("Raycast");

/// Along +x from the origin: a thin wall at x = 4 beside the line (z from 1.1 to 1.9), a trigger
/// at x = 6 on the "Raycast" layer, a wall across the line at x = 10 and a car body (two solid
/// children) at x = 14.
struct Lane {
    // MakeBox takes the centre and the full size, unlike a sweep, which takes half extents: the
    // kerb's 0.8 around z = 1.5 gives 1.1 to 1.9. The car's children are placed in world space
    // despite their parent, at x = 14 and 16.
    explicit Lane(Scene& s) {
        MakeBox(s, "kerb", Vec3(4, 0, 1.5f), Vec3(1, 1, 0.8f));
        MakeBox(s, "gate", Vec3(6, 0, 0), Vec3(1, 1, 1), true)->SetLayer(kRaycastLayer);
        MakeBox(s, "wall", Vec3(10, 0, 0), Vec3(1, 1, 4));
        SceneObject* car = s.CreateObject("car");
        car->GetTransform().SetPosition(Vec3(14, 0, 0));
        MakeBody(car, true);
        MakeBox(s, "bonnet", Vec3(14, 0, 0), Vec3(1, 1, 1), false, &car->GetTransform());
        MakeBox(s, "boot", Vec3(16, 0, 0), Vec3(1, 1, 1), false, &car->GetTransform());
    }
};

// One sweep from the origin to `to`, without any turn.
struct SweepCase {
    const char* name;
    Vec3 halfExtents;
    Vec3 to;
    uint32_t mask;
    QueryTriggers triggers;
    std::vector<std::string> expected; ///< objects met, nearest first
    float firstDistance;               ///< how far the centre came at the first
};

const uint32_t kAll = Layers::kAll;
const SweepCase kSweeps[] = {
    {"a narrow box passes beside the kerb",
     {0.5f, 0.4f, 0.5f},
     {8, 0, 0},
     kAll,
     QueryTriggers::Collide,
     {"gate"},
     5.0f},
    {"a wide one clips it",
     {0.5f, 0.4f, 1.2f},
     {8, 0, 0},
     kAll,
     QueryTriggers::Collide,
     {"kerb", "gate"},
     3.0f},
    {"triggers left out", {0.5f, 0.4f, 1.2f}, {8, 0, 0}, kAll, QueryTriggers::Ignore, {"kerb"}, 3.0f},
    {"by layer", {0.5f, 0.4f, 1.2f}, {8, 0, 0}, 1u << kRaycastLayer, QueryTriggers::Collide, {"gate"}, 5.0f},
    {"triggers only, past walls and bodies",
     {0.5f, 0.4f, 1.2f},
     {20, 0, 0},
     kAll,
     QueryTriggers::Only,
     {"gate"},
     5.0f},
    {"everything on the way, nearest first",
     {0.5f, 0.4f, 0.5f},
     {20, 0, 0},
     kAll,
     QueryTriggers::Collide,
     {"gate", "wall", "bonnet", "boot"},
     5.0f},
    {"stops short of what lies beyond",
     {0.5f, 0.4f, 0.5f},
     {4.4f, 0, 0},
     kAll,
     QueryTriggers::Collide,
     {},
     0},
};

} // namespace

TEST(BoxSweep, MeetsWhatTheBoxTouchesByWidthLayerAndTriggers) {
    SceneRunner runner;
    Lane lane(runner.GetScene());
    runner.StepFrame();
    PhysicsWorld& world = runner.GetScene().System<PhysicsWorld>();
    std::vector<RaycastHit> hits;
    for (const SweepCase& c : kSweeps) {
        SCOPED_TRACE(c.name);
        const size_t n = world.BoxSweep(c.halfExtents, Vec3(0), Math::Identity(), c.to, Math::Identity(),
                                        hits, c.mask, c.triggers);
        ASSERT_EQ(n, hits.size());
        std::vector<std::string> met;
        for (const RaycastHit& h : hits)
            met.push_back(h.object->Name());
        EXPECT_EQ(met, c.expected);
        // A case that meets nothing has no first hit, so its firstDistance is not looked at.
        if (hits.empty()) continue;
        EXPECT_NEAR(hits[0].distance, c.firstDistance, 0.05f);
        // The hit names the child that was touched, not the body above it.
        EXPECT_EQ(hits[0].collider, hits[0].object->GetComponent<Collider>());
        for (size_t i = 1; i < hits.size(); ++i)
            EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    }
    // A body's children name the body they move with; a static collider names none.
    world.BoxSweep(Vec3(0.5f), Vec3(12, 0, 0), Math::Identity(), Vec3(18, 0, 0), Math::Identity(), hits);
    // The box starts with its back at 11.5, beyond the wall's far face at 10.5, so only the two
    // parts of the car are left to meet.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].rigidbody, runner.GetScene().Find("car")->GetComponent<Rigidbody>());
    EXPECT_EQ(hits[1].rigidbody, hits[0].rigidbody);
    world.BoxSweep(Vec3(0.5f), Vec3(8, 0, 0), Math::Identity(), Vec3(9.5f, 0, 0), Math::Identity(), hits);
    // The box starts with its back at 7.5, clear of the gate, which ends at 6.5, and its front
    // stops at 10, inside the wall.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rigidbody, nullptr);
    EXPECT_NEAR(hits[0].point.x, 9.5f, 0.05f); // the wall's near face
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-2f);
}

// A long box that swings round as it moves reaches what neither its straight sweep nor its start
// reaches: the turn is swept, not just the two ends.
TEST(BoxSweep, TheTurnOnTheWayIsSwept) {
    SceneRunner runner;
    MakeBox(runner.GetScene(), "post", Vec3(0.25f, 0, 1.8f), Vec3(0.2f, 1, 0.2f));
    runner.StepFrame();
    PhysicsWorld& world = runner.GetScene().System<PhysicsWorld>();
    std::vector<RaycastHit> hits;
    // Unturned, the bar covers z from -0.2 to 0.2 and misses the post, which starts at z = 1.7.
    // After a quarter turn its half length of 2 lies along z and reaches that far.
    const Vec3 bar(2, 0.4f, 0.2f); // long along x
    const Quat quarter = Math::Euler(0, 90, 0);
    // Same path as the next sweep but with no turn, so the hit there can only come from the
    // turning.
    EXPECT_EQ(world.BoxSweep(bar, Vec3(0), Math::Identity(), Vec3(0.5f, 0, 0), Math::Identity(), hits), 0u);
    ASSERT_EQ(world.BoxSweep(bar, Vec3(0), Math::Identity(), Vec3(0.5f, 0, 0), quarter, hits), 1u);
    EXPECT_EQ(hits[0].object->Name(), "post");
}

TEST(BoxSweep, BadBoxesMeetNothingAndTheListIsReused) {
    SceneRunner runner;
    MakeBox(runner.GetScene(), "wall", Vec3(3, 0, 0), Vec3(1, 1, 4));
    runner.StepFrame();
    PhysicsWorld& world = runner.GetScene().System<PhysicsWorld>();
    std::vector<RaycastHit> hits;
    // With room reserved, the vector's storage stays put as long as it holds no more than eight
    // hits, which lets the pointer below show whether the sweep swapped or regrew it.
    hits.reserve(8);
    const RaycastHit* storage = hits.data();
    ASSERT_EQ(world.BoxSweep(Vec3(0.5f), Vec3(0), Math::Identity(), Vec3(6, 0, 0), Math::Identity(), hits),
              1u);
    EXPECT_EQ(hits.data(), storage) << "no new storage for a list that has room";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Created ahead of the refused sweep, so that its message is caught.
    LogCapture log;
    EXPECT_EQ(
        world.BoxSweep(Vec3(0.5f), Vec3(nan, 0, 0), Math::Identity(), Vec3(6, 0, 0), Math::Identity(), hits),
        0u);
    // The list still held the wall from the sweep before, so being empty now shows that a refusal
    // clears it.
    EXPECT_TRUE(hits.empty()) << "a refused sweep leaves no stale hits";
    EXPECT_TRUE(log.Contains("BoxSweep")) << "and says why";
    // Same path as the sweep that met the wall; only the zero half height differs.
    EXPECT_EQ(
        world.BoxSweep(Vec3(0.5f, 0, 0.5f), Vec3(0), Math::Identity(), Vec3(6, 0, 0), Math::Identity(), hits),
        0u)
        << "a flat box";
    EXPECT_EQ(
        world.BoxSweep(Vec3(0.5f), Vec3(1, 0, 0), Math::Identity(), Vec3(1, 0, 0), Math::Identity(), hits),
        0u)
        << "a box that does not move";
}
