/*
 * Checks how bodies move and how their settings arrive, from calls and from scene text. Motion
 * tests compare the state after a known number of 0.02 s steps with hand-worked mechanics, with
 * margins for the step's error. Others follow poses between transform and body, and the choice of
 * body for a child's collider. The content tests load JSON and read the values back through
 * getters, and one of them also probes the resulting shapes with rays. Out of range numbers fall
 * back to defaults, while constraints that cannot be read make the load fail.
 */
#include "PhysicsTestScene.h"
#include "TestSupport.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Gives the object a collider but no body, so a caller that wants it to move must add one.
SceneObject* MakeBall(Scene& s, const std::string& name, const Vec3& position) {
    SceneObject* o = s.CreateObject(name);
    o->GetTransform().SetPosition(position);
    o->AddComponent<SphereCollider>();
    return o;
}

} // namespace

TEST(Rigidbodies, FallOneSecondUnderDefaultGravity) {
    SceneRunner runner;
    SceneObject* ball = MakeBall(runner.GetScene(), "ball", Vec3(0, 100, 0));
    Rigidbody* body = MakeBody(ball, false);
    SceneObject* floating = MakeBall(runner.GetScene(), "floating", Vec3(5, 100, 0));
    MakeBody(floating, false, false);
    runner.RunFor(1.0f);
    // 50 steps of 0.02 s: the velocity is exact, the distance within the step's error of g t² / 2.
    EXPECT_NEAR(body->Velocity().y, -9.81f, 1e-3f);
    // Speed is updated before the position, so n steps cover g * dt² * n(n + 1) / 2. For 50 steps
    // that is 9.81 * 0.0004 * 1275 = 5.00 against the ideal 4.905, a difference of 0.1 that fits
    // the margin of 0.15.
    EXPECT_NEAR(100 - ball->GetTransform().Position().y, 0.5f * 9.81f, 0.15f);
    EXPECT_EQ(floating->GetTransform().Position(), Vec3(5, 100, 0)) << "no gravity, no motion";
}

TEST(Rigidbodies, ConstraintsHoldAgainstGravityAndHits) {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    // Slides along x at constant height, never turning, while a mover clips its corner.
    SceneObject* sled = MakeBox(s, "sled", Vec3(0, 0, 0.8f));
    // Gravity is left on, so the frozen y has something to hold against even before the hit.
    Rigidbody* body = MakeBody(sled, false);
    body->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    // The 5 along y and the spin of 3 below go against the constraints on purpose: neither may
    // show up in the motion.
    body->SetVelocity(Vec3(1, 5, 0));
    body->SetAngularVelocity(Vec3(0, 3, 0));
    // The boxes are one unit wide and 0.8 apart in z, so they overlap by 0.2. Such an off-centre
    // push would spin a body that was free to turn.
    SceneObject* mover = MakeBox(s, "mover", Vec3(-5, 0, 0));
    MakeBody(mover, true);
    mover->AddComponent<Shuttle>();
    runner.RunFor(1.0f);

    Vec3 p = sled->GetTransform().Position();
    // Compared exactly: a frozen axis must not move at all, not even by a rounding error.
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(body->Velocity().y, 0.0f);
    // Its own speed of 1 would take it about 1 unit in the second, so passing 2 needs the push.
    EXPECT_GT(p.x, 2.0f) << "the mover's hit still pushed it along the free axes";
    EXPECT_LT(Math::Angle(sled->GetTransform().Rotation(), Math::Identity()), 1e-3f);
}

TEST(Rigidbodies, AngularVelocityIsCapped) {
    // The cap to set, the spin asked for and the spin that should remain, all in radians per
    // second. In the third row the limit per step wins over the cap: pi / 4 * 0.999 / 0.02 = 39.2,
    // which is about 45 degrees a step.
    struct Case {
        const char* name;
        float cap;
        Vec3 asked;
        float expected;
    };
    const Case cases[] = {
        {"default cap", 7, {0, 800, 0}, 7},
        {"raised cap", 30, {0, 800, 0}, 30},
        {"a quarter turn per step at most", 100, {0, 800, 0}, 0.5f * 3.14159265f / 2 * 0.999f / 0.02f},
        {"below the cap", 7, {0, 3, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRunner runner;
        SceneObject* o = MakeBox(runner.GetScene(), "spinner", Vec3(0));
        Rigidbody* body = MakeBody(o, false, false);
        // The default angular drag would slow the spin a little in each step, and the check after
        // five steps would no longer see the cap itself.
        body->SetAngularDrag(0);
        // Skipped when the body already has this cap, so the first row runs on the default without
        // touching the setter.
        if (c.cap != body->MaxAngularVelocity()) body->SetMaxAngularVelocity(c.cap);
        body->SetAngularVelocity(c.asked);
        // Read before any step, so the cap has to be applied by the setter and not just by the
        // simulation.
        EXPECT_NEAR(glm::length(body->AngularVelocity()), c.expected, 1e-4f);
        runner.RunFor(0.1f); // 5 steps
        EXPECT_NEAR(glm::length(body->AngularVelocity()), c.expected, 1e-3f);
        float turned = Math::Angle(o->GetTransform().Rotation(), Math::Identity());
        // The angle between two rotations is at most 180 degrees, so a longer turn reads as the
        // shorter way round. At 39.2 rad/s, 0.1 s gives 224.8 degrees, which is measured as 360 -
        // 224.8 = 135.2.
        float expectedDegrees = std::fmod(c.expected * 0.1f * Math::kRad2Deg, 360.0f);
        EXPECT_NEAR(turned, std::min(expectedDegrees, 360 - expectedDegrees), 0.5f);
    }
}

TEST(Rigidbodies, KinematicTurnedDynamicFliesAsGiven) {
    // The crash: a kinematic car is let go and given a launch velocity and a spin in the same call.
    SceneRunner runner;
    SceneObject* car = MakeBox(runner.GetScene(), "car", Vec3(0, 10, 0));
    Rigidbody* body = MakeBody(car, true);
    runner.RunFor(0.2f);
    // A kinematic body ignores gravity, so ten steps leave it exactly in place.
    EXPECT_EQ(car->GetTransform().Position(), Vec3(0, 10, 0));

    // The switch comes first, so the velocities and the force are given to a body that is already
    // dynamic.
    body->SetKinematic(false);
    body->SetVelocity(Vec3(10, 10, 10));
    body->SetAngularVelocity(Vec3(0, 800, 0));
    body->AddForce(Vec3(0, -350, 0));
    // The frame is as long as one fixed step, so one step runs and the numbers below can be worked
    // out by hand.
    runner.StepFrame(0.02f);
    Vec3 p = car->GetTransform().Position();
    EXPECT_NEAR(p.x, 0.2f, 1e-4f);
    // One step: gravity plus the force of 350 N on 1 kg, then the move.
    EXPECT_NEAR(body->Velocity().y, 10 - (9.81f + 350) * 0.02f, 1e-3f);
    // The move uses the speed after the forces: 10 - 359.81 * 0.02 = 2.80, so y ends near 10 +
    // 2.80 * 0.02 = 10.056.
    EXPECT_NEAR(p.y, 10 + body->Velocity().y * 0.02f, 1e-4f);
    // The 800 asked for is cut to the default cap of 7, then one step of drag at 0.05 takes off a
    // thousandth, leaving 6.993.
    EXPECT_NEAR(glm::length(body->AngularVelocity()), 7 * (1 - 0.05f * 0.02f), 1e-3f)
        << "capped, less angular drag";
}

TEST(Rigidbodies, TransformsAndBodiesStayInStep) {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    SceneObject* falling = MakeBall(s, "falling", Vec3(0, 50, 0));
    Rigidbody* dynamic = MakeBody(falling, false);
    SceneObject* lift = MakeBox(s, "lift", Vec3(10, 0, 0));
    Rigidbody* kinematic = MakeBody(lift, true);
    runner.RunFor(0.5f);
    // Taken before the teleport. After 25 steps it is about -4.9, and the step after the move must
    // carry on from it instead of starting at rest.
    float speed = dynamic->Velocity().y;

    // A dynamic body's transform teleports it and keeps its velocity.
    falling->GetTransform().SetPosition(Vec3(20, 50, 0));
    // A kinematic body follows its transform.
    lift->GetTransform().SetPosition(Vec3(10, 3, 0));
    runner.StepFrame(0.02f);
    EXPECT_NEAR(falling->GetTransform().Position().x, 20, 1e-5f);
    // Fallen from the new height with the old speed: (-4.905 - 0.196) * 0.02 is about -0.10, so y
    // is near 49.90.
    EXPECT_NEAR(falling->GetTransform().Position().y, 50 + (speed - 9.81f * 0.02f) * 0.02f, 1e-3f);
    EXPECT_EQ(kinematic->Position(), Vec3(10, 3, 0));
    auto hit = Physics::Raycast(Vec3(10, 10, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(hit.has_value());
    // The lift's top is now at 3.5 and the ray starts at 10, so 6.5 shows that the collider moved
    // along with the transform.
    EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);

    // MovePosition sweeps the kinematic body there in the next step, and the transform follows.
    kinematic->MovePosition(Vec3(10, 3, 4));
    EXPECT_EQ(lift->GetTransform().Position(), Vec3(10, 3, 0)) << "not before the step";
    runner.StepFrame(0.02f);
    EXPECT_EQ(lift->GetTransform().Position(), Vec3(10, 3, 4));
    // A swept move has a speed, here 4 units in one step of 0.02 s, so 200 units per second. That
    // tells it apart from the teleports above.
    EXPECT_NEAR(kinematic->Velocity().z, 4 / 0.02f, 1e-2f);
}

TEST(Rigidbodies, ChildCollidersMoveWithTheNearestBody) {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    // The truck has a body and no collider of its own; the cab hangs directly under it. The load
    // hangs under the trailer, which has a second, kinematic body, so the search upwards from the
    // load must stop there.
    SceneObject* truck = s.CreateObject("truck");
    truck->GetTransform().SetPosition(Vec3(0, 20, 0));
    Rigidbody* truckBody = MakeBody(truck, false);
    SceneObject* cab = MakeBox(s, "cab", Vec3(2, 20, 0), Vec3(1), false, &truck->GetTransform());
    SceneObject* trailer = s.CreateObject("trailer", &truck->GetTransform());
    Rigidbody* trailerBody = MakeBody(trailer, true);
    SceneObject* load = MakeBox(s, "load", Vec3(-2, 20, 0), Vec3(1), false, &trailer->GetTransform());
    SceneObject* post = MakeBox(s, "post", Vec3(8, 0, 0));

    // Checked before any frame has run, so the attachment is known as soon as the objects are
    // built. A collider with no body above it reports null.
    EXPECT_EQ(cab->GetComponent<Collider>()->AttachedRigidbody(), truckBody);
    EXPECT_EQ(load->GetComponent<Collider>()->AttachedRigidbody(), trailerBody);
    EXPECT_EQ(post->GetComponent<Collider>()->AttachedRigidbody(), nullptr);

    runner.RunFor(1.0f);
    // One second of falling takes the truck from 20 to about 15; the ray checks are relative to
    // this height and not to a fixed one.
    float y = truck->GetTransform().Position().y;
    EXPECT_LT(y, 16.0f);
    // The cab came down with the truck, and so did the load: the kinematic trailer follows its
    // transform, which hangs under the truck.
    auto cabHit = Physics::Raycast(Vec3(2, 30, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(cabHit.has_value());
    EXPECT_EQ(cabHit->object, cab);
    EXPECT_NEAR(cabHit->point.y, y + 0.5f, 1e-3f);
    auto loadHit = Physics::Raycast(Vec3(-2, 30, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(loadHit.has_value());
    EXPECT_EQ(loadHit->rigidbody, trailerBody);
    // A step behind the truck: a kinematic body takes its transform at the start of a step.
    EXPECT_NEAR(loadHit->point.y, y + 0.5f, 0.25f);

    // Without the trailer's body its load moves with the truck.
    s.Destroy(trailerBody);
    // The component is removed at the end of the frame, and the load then has to find the next
    // body up the hierarchy.
    runner.StepFrame();
    EXPECT_EQ(load->GetComponent<Collider>()->AttachedRigidbody(), truckBody);
}

TEST(Rigidbodies, ContentSetsBodiesAndColliders) {
    SceneRunner runner;
    std::string error;
    // Constraints appear in three forms: a list of names, a single name and a number. Read as
    // bits, 126 is 2 + 4 + 8 + 16 + 32 + 64, the six axes together, and 6 is 2 + 4, the x and y
    // positions.
    ASSERT_TRUE(SceneLoader::LoadSceneText("scenes/physics.json", R"({"objects": [
        {"name": "crate", "position": [0, 0, 0], "components": [
            {"type": "BoxCollider", "size": [2, 1, 1], "center": [0, 0.5, 0], "isTrigger": true},
            {"type": "Rigidbody", "mass": 3, "isKinematic": true, "useGravity": false, "drag": 0.5,
             "angularDrag": 0.1, "maxAngularVelocity": 20,
             "constraints": ["FreezePositionY", "FreezeRotationX"]}]},
        {"name": "pill", "position": [10, 0, 0], "components": [
            {"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": 2}]},
        {"name": "ball", "position": [20, 0, 0], "components": [{"type": "SphereCollider", "radius": 2}]},
        {"name": "post", "components": [{"type": "Rigidbody", "constraints": 126}]},
        {"name": "pole", "components": [{"type": "Rigidbody", "constraints": 6}]},
        {"name": "top", "components": [{"type": "Rigidbody", "constraints": "FreezeRotation"}]}
    ]})",
                                           runner.GetScene(), error))
        << error;
    Scene& s = runner.GetScene();
    auto* crate = s.Find("crate")->GetComponent<Rigidbody>();
    EXPECT_EQ(crate->Mass(), 3);
    EXPECT_TRUE(crate->IsKinematic());
    EXPECT_FALSE(crate->UseGravity());
    EXPECT_EQ(crate->Drag(), 0.5f);
    EXPECT_EQ(crate->AngularDrag(), 0.1f);
    EXPECT_EQ(crate->MaxAngularVelocity(), 20);
    EXPECT_EQ(crate->Constraints(),
              RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX);
    EXPECT_EQ(s.Find("post")->GetComponent<Rigidbody>()->Constraints(), RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(s.Find("pole")->GetComponent<Rigidbody>()->Constraints(),
              RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionY);
    EXPECT_EQ(s.Find("top")->GetComponent<Rigidbody>()->Constraints(), RigidbodyConstraints::FreezeRotation);

    // The shapes are where and as big as the content says.
    auto down = [](float x, float z, QueryTriggers triggers = QueryTriggers::Collide) {
        auto hit =
            Physics::Raycast(Vec3(x, 10, z), Vec3(0, -1, 0), 20, Physics::kDefaultRaycastLayers, triggers);
        // Turns the distance back into the height of the surface. The ray ends at y = -10, so -100
        // cannot be mistaken for a height.
        return hit ? 10 - hit->distance : -100.0f;
    };
    EXPECT_NEAR(down(0.9f, 0), 1.0f, 1e-3f) << "crate top: centre 0.5 up, 1 high";
    EXPECT_EQ(down(0.9f, 0, QueryTriggers::Ignore), -100.0f) << "crate is a trigger";
    // With a half width of 1, x = 0.9 is over the box and x = 1.1 is past its edge; the pair pins
    // the size down.
    EXPECT_EQ(down(1.1f, 0), -100.0f) << "crate is 2 wide";
    // The straight part of the capsule ends at z = 1.5 - 0.25 = 1.25, so this ray lands on the
    // rounded end, 0.15 further, where the surface is sqrt(0.25² - 0.15²) = 0.2 high. The margin
    // has to cover the 0.05 between that and the full radius.
    EXPECT_NEAR(down(10, 1.4f), 0.25f, 0.05f) << "capsule lies along z, 3 long";
    EXPECT_EQ(down(10, 1.6f), -100.0f);
    EXPECT_NEAR(down(20, 0), 2.0f, 1e-3f);
}

TEST(Rigidbodies, ConstraintsFromContentRefuseUnknownValues) {
    // An unknown name, a number whose bit stands for no axis, a list that mixes a name with a
    // number, and a value of the wrong kind. They are raw JSON, so the strings carry their own
    // quotes.
    for (const char* value : {R"("FreezeEverything")", "1", R"(["FreezeRotation", 3])", "true"}) {
        SCOPED_TRACE(value);
        SceneRunner runner;
        std::string error;
        std::string text =
            std::string(
                R"({"objects": [{"name": "o", "components": [{"type": "Rigidbody", "constraints": )") +
            value + "}]}]}";
        EXPECT_FALSE(SceneLoader::LoadSceneText("scenes/bad.json", text, runner.GetScene(), error));
        // The message has to contain the path to the field, so whoever edits the content can find
        // the entry.
        EXPECT_NE(error.find("/objects/0/components/0/constraints"), std::string::npos) << error;
    }
}

TEST(Rigidbodies, SurfaceAndBalanceChangeHowABodyMoves) {
    // A floor collider with no body: grip 0.5, no bounce.
    auto floor = [](Scene& s) { MakeBox(s, "floor", Vec3(0, -0.5f, 0), Vec3(100, 1, 100)); };
    {
        SCOPED_TRACE("grip");
        // Collected over the two runs and compared after the loop; the index matches the grip
        // used.
        float slid[2];
        const float grips[2] = {0.0f, 1.0f};
        for (int i = 0; i < 2; ++i) {
            // A new scene for each grip, so neither crate is affected by the other.
            SceneRunner runner;
            floor(runner.GetScene());
            SceneObject* crate = MakeBox(runner.GetScene(), "crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1));
            Rigidbody* body = MakeBody(crate, false);
            body->SetFriction(grips[i]);
            body->SetVelocity(Vec3(4, 0, 0));
            // Longer than the gripping crate needs: slowed by 0.5 * 9.81 = 4.9, it stops after 4 /
            // 4.9 = 0.8 s and 16 / 9.81 = 1.6 units. Without grip it covers 4 * 1.5 = 6 units.
            runner.RunFor(1.5f);
            slid[i] = crate->GetTransform().Position().x;
        }
        EXPECT_GT(slid[0], 5.5f) << "no grip: slides on at its speed";
        EXPECT_LT(slid[1], 2.5f) << "gripping: 4 / (0.5 g) stops it within about 1.6";
    }
    {
        SCOPED_TRACE("bounce");
        for (float restitution : {0.0f, 0.8f}) {
            SceneRunner runner;
            floor(runner.GetScene());
            SceneObject* ball = runner.GetScene().CreateObject("ball");
            ball->GetTransform().SetPosition(Vec3(0, 3, 0));
            ball->AddComponent<SphereCollider>();
            Rigidbody* body = MakeBody(ball, false);
            body->SetRestitution(restitution);
            float highest = 0;
            bool landed = false;
            // Up to two seconds, sampled after each 0.02 s. The drop of 2.5 takes about 0.7 s and
            // the rise after a bounce of 0.8 about 0.6 s, so the first peak falls well inside.
            for (int i = 0; i < 100; ++i) {
                runner.RunFor(0.02f);
                const float y = ball->GetTransform().Position().y;
                // The ball's centre rests near 0.5. Heights count from the landing on, otherwise
                // the release height of 3 would be taken for the bounce.
                if (y < 0.55f) landed = true;
                if (landed) highest = std::max(highest, y);
            }
            ASSERT_TRUE(landed);
            if (restitution > 0) {
                // The rebound speed is 0.8 of the impact speed, so the height is 0.64 of the drop:
                // 2.5 * 0.64 = 1.6 above the resting height, about 2.1 in all.
                EXPECT_GT(highest, 1.5f) << "the bouncier side wins over the floor's zero";
            } else {
                EXPECT_LT(highest, 0.6f) << "stays on the floor";
            }
        }
    }
    {
        SCOPED_TRACE("centre of mass");
        for (bool setCentre : {false, true}) {
            SceneRunner runner;
            floor(runner.GetScene());
            // The base reaches 0.25 from the middle, so a centre of mass at x = 0.4 lies outside
            // it and gravity tips the post over.
            SceneObject* post = MakeBox(runner.GetScene(), "post", Vec3(0, 1, 0), Vec3(0.5f, 2, 0.5f));
            Rigidbody* body = MakeBody(post, false);
            // Beyond the base's edge: only a body balanced there falls over.
            if (setCentre) body->SetCenterOfMass(Vec3(0.4f, 0.5f, 0));
            // Setting a centre by hand also switches off the automatic one.
            EXPECT_EQ(body->AutomaticCenterOfMass(), !setCentre);
            runner.RunFor(3.0f);
            // The cosine of the lean: 1 is upright and 0 is lying flat, so below 0.2 means tipped
            // by more than 78 degrees.
            const float up = glm::dot(post->GetTransform().Up(), Vec3(0, 1, 0));
            if (setCentre) {
                EXPECT_LT(up, 0.2f) << "lies on its side";
            } else {
                EXPECT_GT(up, 0.999f) << "stands";
            }
        }
    }
}

TEST(Rigidbodies, ContentSetsSurfaceAndBalanceAndRefusesBadValues) {
    SceneRunner runner;
    std::string error;
    // Unlike unreadable constraints, the numbers out of range on the second object do not fail the
    // load; they are replaced, so the call still returns true.
    ASSERT_TRUE(SceneLoader::LoadSceneText("scenes/surface.json", R"({"objects": [
        {"name": "cone", "components": [
            {"type": "BoxCollider", "size": [0.6, 1, 0.6], "center": [0, 0.5, 0]},
            {"type": "Rigidbody", "friction": 1.2, "rollingFriction": 0.1, "restitution": 0.3,
             "centerOfMass": [0, 0.7, 0], "automaticCenterOfMass": false}]},
        {"name": "odd", "components": [
            {"type": "BoxCollider"},
            {"type": "Rigidbody", "friction": -1, "rollingFriction": -2, "restitution": 1.5}]}
    ]})",
                                           runner.GetScene(), error))
        << error;
    // Builds the bodies and steps them, so the values read below have also survived being used.
    runner.RunFor(0.1f);
    Scene& s = runner.GetScene();
    auto* cone = s.Find("cone")->GetComponent<Rigidbody>();
    EXPECT_EQ(cone->Friction(), 1.2f);
    EXPECT_EQ(cone->RollingFriction(), 0.1f);
    EXPECT_EQ(cone->Restitution(), 0.3f);
    EXPECT_EQ(cone->CenterOfMass(), Vec3(0, 0.7f, 0));
    EXPECT_FALSE(cone->AutomaticCenterOfMass());
    // Out of range values from content fall back to the defaults when they are loaded.
    auto* odd = s.Find("odd")->GetComponent<Rigidbody>();
    // These are the defaults of a body that sets nothing, so none of the three refused numbers was
    // clamped to the nearest allowed value; 1.5, for example, becomes 0 and not 1.
    EXPECT_EQ(odd->Friction(), 0.5f);
    EXPECT_EQ(odd->RollingFriction(), 0.0f);
    EXPECT_EQ(odd->Restitution(), 0.0f);
    // And a setter refuses them, keeping the value it had.
    cone->SetFriction(-0.1f);
    cone->SetRestitution(2);
    // The value kept is the 1.2 from content, not the default of 0.5 that a load would fall back
    // to.
    EXPECT_EQ(cone->Friction(), 1.2f);
    EXPECT_EQ(cone->Restitution(), 0.3f);
}

TEST(Rigidbodies, ContentOutOfRangeIsReplacedWhenLoadedAndBuildingKeepsTheFields) {
    SceneRunner runner;
    TempDir dir;
    const std::filesystem::path oldRoot = Content::Root();
    // Prefab and scene paths are resolved against this folder, so it must be set before anything
    // is loaded. The cache is emptied as well, so a prefab loaded earlier under the same path
    // cannot be used instead.
    Content::SetRoot(dir.Path());
    Prefab::ClearCache();
    dir.Write("prefabs/crate.json", R"({"name": "Crate", "components": [
        {"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 3, "friction": 1.2, "restitution": 0.4}]})");
    // The bad numbers are spread over separate objects so that each message can be tied to a name.
    // The two crates share a prefab, which shows that the check also covers values from prefabs
    // and their overrides.
    dir.Write("scenes/checked.json", R"({"objects": [{"name": "Yard", "active": false, "children": [
        {"name": "light", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 0}]},
        {"name": "heavy", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": -2}]},
        {"name": "slick", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "friction": -1}]},
        {"name": "sticky", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "rollingFriction": -2}]},
        {"name": "springy", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "restitution": 1.5}]},
        {"name": "crate", "prefab": "prefabs/crate.json", "position": [0, 0, 5]},
        {"name": "odd crate", "prefab": "prefabs/crate.json", "position": [0, 0, 10],
         "overrides": [{"path": ".", "type": "Rigidbody", "values": {"friction": -3}}]}]}]})");
    // One getter of one object and what it must return; an object appears once for each property
    // checked.
    struct Case {
        const char* object;
        float (Rigidbody::*value)() const;
        float expected;
        const char* line; ///< said at load; empty when the content was in range
    };
    // For the odd crate the refused override falls back to the component's default of 0.5 and not
    // to the prefab's 1.2, while the mass of 3 from the prefab is kept.
    const Case cases[] = {
        {"light", &Rigidbody::Mass, 1, "Rigidbody on 'light': mass 0 must be above zero; refused, 1 is used"},
        {"heavy", &Rigidbody::Mass, 1,
         "Rigidbody on 'heavy': mass -2 must be above zero; refused, 1 is used"},
        {"slick", &Rigidbody::Friction, 0.5f,
         "Rigidbody on 'slick': friction -1 is out of range; refused, 0.5 is used"},
        {"sticky", &Rigidbody::RollingFriction, 0,
         "Rigidbody on 'sticky': rolling friction -2 is out of range; refused, 0 is used"},
        {"springy", &Rigidbody::Restitution, 0,
         "Rigidbody on 'springy': restitution 1.5 is out of range; refused, 0 is used"},
        {"crate", &Rigidbody::Mass, 3, ""},
        {"crate", &Rigidbody::Friction, 1.2f, ""},
        {"crate", &Rigidbody::Restitution, 0.4f, ""},
        {"odd crate", &Rigidbody::Mass, 3, ""},
        {"odd crate", &Rigidbody::Friction, 0.5f,
         "Rigidbody on 'odd crate': friction -3 is out of range; refused, 0.5 is used"},
    };
    // Has to exist before the load, since the messages are written during it.
    LogCapture logs;
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadScene("scenes/checked.json", runner.GetScene(), error)) << error;
    Scene& s = runner.GetScene();
    // The yard is inactive: no body is built yet, so whatever was checked was checked by the load.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + ": " + c.line);
        Rigidbody* rb = s.Find(std::string("Yard/") + c.object)->GetComponent<Rigidbody>();
        EXPECT_EQ((rb->*c.value)(), c.expected) << "as loaded";
        if (*c.line) {
            // The whole line has to match, and exactly once: a second check of the same field
            // during the load would fail here.
            EXPECT_EQ(std::count(logs.lines.begin(), logs.lines.end(), c.line), 1);
        }
    }
    // Remembered before the yard is switched on, so messages from the load and from building the
    // bodies can be told apart.
    const size_t saidAtLoad = logs.lines.size();
    // Activating the parent activates the children, and with that their bodies are built and
    // stepped.
    s.Find("Yard")->SetActive(true);
    runner.RunFor(0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        Rigidbody* rb = s.Find(std::string("Yard/") + c.object)->GetComponent<Rigidbody>();
        // Reads the same getters again, so a body that wrote its own numbers back into the
        // component while being built would be caught.
        EXPECT_EQ((rb->*c.value)(), c.expected) << "the built body left its component as it was";
    }
    EXPECT_EQ(logs.lines.size(), saidAtLoad) << "building says nothing more about the content";
    // Drops the prefab read from the temporary folder before the old root returns, so later tests
    // do not get this crate from the cache.
    Prefab::ClearCache();
    Content::SetRoot(oldRoot);
}
