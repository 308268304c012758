/*
 * Exercises the physics world through ray queries and stepped scenes: what a ray hits, how
 * colliders enter, move and leave, whether a run repeats bit for bit, and how bad numbers are
 * refused. A test builds its scene in a SceneRunner, changes it, steps frames where the change
 * needs them, and compares hits, poses, contact logs or log lines with values worked out from the
 * box positions. Changes of activity, enabling and layer are queried in the same frame, while
 * moved transforms and destroyed objects are given a step first. Physics::Raycast takes no scene
 * argument, and the tests keep one runner alive at a time.
 */
#include "engine/physics/PhysicsWorld.h"
#include "PhysicsTestScene.h"
#include "TestSupport.h"
#include "engine/core/Layers.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Looked up during static initialisation, before any runner exists, so the name has to resolve
// without a scene.
const int kRaycastLayer = Layers::NameToLayer("Raycast");

/// Ground (top at y = 0.5), a ramp on the "Raycast" layer at x = 5 (top at y = 1), a trigger
/// above the ramp on the same layer (top at y = 3.5), and a dynamic body at x = 10 whose two
/// children sit on different layers.
struct RayScene {
    // The children get world positions although the car is their parent: the bonnet shares the
    // car's position and the roof sits one unit higher. A ray down at x = 10 therefore meets the
    // roof's top at 3.5 before the bonnet's at 2.5. The body is made kinematic, so gravity does
    // not shift these heights during the stepped frame.
    explicit RayScene(Scene& s) {
        MakeBox(s, "ground", Vec3(0, 0, 0), Vec3(40, 1, 40));
        SceneObject* ramp = MakeBox(s, "ramp", Vec3(5, 0.5f, 0), Vec3(2, 1, 2));
        ramp->SetLayer(kRaycastLayer);
        ramp->SetTag("TramplinBound");
        MakeBox(s, "cloud", Vec3(5, 3, 0), Vec3(2, 1, 2), true)->SetLayer(kRaycastLayer);
        SceneObject* car = s.CreateObject("car");
        car->GetTransform().SetPosition(Vec3(10, 2, 0));
        MakeBody(car, true);
        MakeBox(s, "roof", Vec3(10, 3, 0), Vec3(2, 1, 2), false, &car->GetTransform());
        MakeBox(s, "bonnet", Vec3(10, 2, 0), Vec3(2, 1, 2), false, &car->GetTransform())
            ->SetLayer(kRaycastLayer);
    }
};

// One ray and its expected answer, filled by position in the table below, so reordering the fields
// breaks the rows.
struct RayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float maxDistance;
    uint32_t mask;
    QueryTriggers triggers;
    const char* expected; ///< object hit, or null for no hit
    // In world units along the ray, whatever the length of the direction; not read when no hit is
    // expected.
    float distance;
};

const uint32_t kAll = Layers::kAll;
// Masks hold one bit per layer, so the layer number is shifted into place before it can filter a
// query.
const uint32_t kRaycastOnly = 1u << Layers::NameToLayer("Raycast");
// The rays that hit start at y = 5 and go straight down, so a distance is 5 minus the top of the
// box: ground 5 - 0.5 = 4.5, cloud 5 - 3.5 = 1.5, ramp 5 - 1 = 4, bonnet 5 - 2.5 = 2.5. The limits
// 3.9 and 4.1 bracket the ramp's 4.0 from both sides.
const RayCase kRays[] = {
    {"nearest hit on any layer",
     {0, 5, 0},
     {0, -1, 0},
     PhysicsWorld::kInfinity,
     kAll,
     QueryTriggers::Collide,
     "ground",
     4.5f},
    {"direction need not be unit",
     {0, 5, 0},
     {0, -7, 0},
     PhysicsWorld::kInfinity,
     kAll,
     QueryTriggers::Collide,
     "ground",
     4.5f},
    {"layer mask skips the ground",
     {0, 5, 0},
     {0, -1, 0},
     10,
     kRaycastOnly,
     QueryTriggers::Collide,
     nullptr,
     0},
    {"trigger in front is hit",
     {5, 5, 0},
     {0, -1, 0},
     10,
     kRaycastOnly,
     QueryTriggers::Collide,
     "cloud",
     1.5f},
    {"trigger skipped on request",
     {5, 5, 0},
     {0, -1, 0},
     10,
     kRaycastOnly,
     QueryTriggers::Ignore,
     "ramp",
     4.0f},
    {"max distance stops short",
     {5, 5, 0},
     {0, -1, 0},
     3.9f,
     kRaycastOnly,
     QueryTriggers::Ignore,
     nullptr,
     0},
    {"max distance just reaches",
     {5, 5, 0},
     {0, -1, 0},
     4.1f,
     kRaycastOnly,
     QueryTriggers::Ignore,
     "ramp",
     4.0f},
    {"a body's child by its own layer",
     {10, 5, 0},
     {0, -1, 0},
     10,
     kRaycastOnly,
     QueryTriggers::Collide,
     "bonnet",
     2.5f},
    {"a body's nearest child", {10, 5, 0}, {0, -1, 0}, 10, kAll, QueryTriggers::Collide, "roof", 1.5f},
    {"zero direction", {0, 5, 0}, {0, 0, 0}, 10, kAll, QueryTriggers::Collide, nullptr, 0},
    {"only triggers: the one above the ramp",
     {5, 5, 0},
     {0, -1, 0},
     10,
     kAll,
     QueryTriggers::Only,
     "cloud",
     1.5f},
    {"only triggers: none over the ground", {0, 5, 0}, {0, -1, 0}, 10, kAll, QueryTriggers::Only, nullptr, 0},
    {"only triggers: none in a body", {10, 5, 0}, {0, -1, 0}, 10, kAll, QueryTriggers::Only, nullptr, 0},
};

} // namespace

TEST(Raycasts, NearestHitByLayerDistanceAndTriggers) {
    SceneRunner runner;
    RayScene scene(runner.GetScene());
    runner.StepFrame();
    for (const RayCase& c : kRays) {
        SCOPED_TRACE(c.name);
        // The table covers what a hit reports as well as whether there is one. Objects here carry
        // one collider at most, so GetComponent finds the one that was hit.
        auto hit = Physics::Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
        // A null name means a miss; the loop must move on here, since the checks below dereference
        // the hit.
        if (!c.expected) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->object->Name(), c.expected);
        EXPECT_EQ(hit->collider, hit->object->GetComponent<Collider>());
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // Holds because the hitting rays point straight down; a slanted ray added to the table
        // would need its own expected point and normal.
        EXPECT_NEAR(hit->point.y, c.origin.y - c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    }
    // The collider hit belongs to a child, yet the reported rigidbody is the one on the parent
    // car.
    auto onBody = Physics::Raycast(Vec3(10, 5, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(onBody.has_value());
    EXPECT_EQ(onBody->rigidbody, runner.GetScene().Find("car")->GetComponent<Rigidbody>());
}

TEST(Raycasts, InactiveAndDisabledCollidersLeaveTheWorld) {
    SceneRunner runner;
    SceneObject* ground = MakeBox(runner.GetScene(), "ground", Vec3(0), Vec3(10, 1, 10));
    // Queries straight away, with no frame in between, so the checks fail if a switch only took
    // effect at the next step.
    auto down = [] { return Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0)).has_value(); };
    EXPECT_TRUE(down());
    ground->SetActive(false);
    EXPECT_FALSE(down());
    ground->SetActive(true);
    EXPECT_TRUE(down());
    ground->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_FALSE(down());
    ground->GetComponent<Collider>()->SetEnabled(true);
    EXPECT_TRUE(down());
    runner.GetScene().Destroy(ground);
    // Destroy is deferred to the end of the frame, unlike the switches above, so a frame must pass
    // before the ray can miss.
    runner.StepFrame();
    EXPECT_FALSE(down());
}

TEST(Raycasts, StaticCollidersFollowTheirTransformAndItsParents) {
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* stand = scene.CreateObject("stand");
    SceneObject* box = MakeBox(scene, "box", Vec3(0), Vec3(1), false, &stand->GetTransform());
    runner.StepFrame();
    // One unit wide boxes are probed from y = 5 down to y = -5, so a hit means the box covers this
    // x.
    auto hitsAt = [](float x) { return Physics::Raycast(Vec3(x, 5, 0), Vec3(0, -1, 0), 10).has_value(); };
    ASSERT_TRUE(hitsAt(0));
    // The moves build on one another, so their order matters: each expected x assumes the ones
    // before it have run.
    struct Step {
        const char* name;
        std::function<void()> move;
        float expectAt;
    };
    const Step steps[] = {
        {"moved itself", [&] { box->GetTransform().SetPosition(Vec3(10, 0, 0)); }, 10},
        {"moved, read by someone, moved again",
         [&] {
             // The read between the two moves asks for the world position halfway; the second move
             // must still reach the collider, which has to end at 30 and not at 20.
             box->GetTransform().SetPosition(Vec3(20, 0, 0));
             (void)box->GetTransform().Position();
             box->GetTransform().SetPosition(Vec3(30, 0, 0));
         },
         30},
        {"its parent moved twice",
         [&] {
             // Only the parent moves: the box keeps its local offset of 30, so a parent at -10
             // puts it at 30 - 10 = 20 in the world.
             stand->GetTransform().SetPosition(Vec3(-5, 0, 0));
             stand->GetTransform().SetPosition(Vec3(-10, 0, 0));
         },
         20},
        {"moved back where it was", [&] { box->GetTransform().SetPosition(Vec3(0, 0, 0)); }, 0},
    };
    // Where the box was last seen. Checking that this place is now empty catches a collider that
    // was copied to the new place or left behind.
    float before = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.move();
        runner.StepFrame();
        // Frames last 1/60 s and steps 1/50 s, so one frame may hold no step at all; two frames
        // span 0.033 s and must hold one.
        runner.StepFrame(); // at least one fixed step
        EXPECT_TRUE(hitsAt(s.expectAt));
        EXPECT_FALSE(hitsAt(before));
        before = s.expectAt;
    }
}

TEST(Raycasts, RemovingCollidersInAnyOrderLeavesTheRestInPlace) {
    // Enough removals to close the gaps they leave several times over.
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    std::vector<SceneObject*> boxes;
    // Boxes one unit wide stand two units apart, so the ray at index i can meet box i and no
    // neighbour. A removal that moved or dropped the wrong collider shows up as a wrong or missing
    // name.
    for (int i = 0; i < 40; ++i)
        boxes.push_back(MakeBox(scene, "box" + std::to_string(i), Vec3(static_cast<float>(i) * 2, 0, 0)));
    runner.StepFrame();
    auto hitAt = [](int i) -> std::string {
        auto hit = Physics::Raycast(Vec3(static_cast<float>(i) * 2, 5, 0), Vec3(0, -1, 0), 10);
        return hit ? hit->collider->GetSceneObject().Name() : "";
    };
    std::vector<bool> present(boxes.size(), true);
    // The way of leaving is chosen by i % 3: disable the collider, deactivate the object, or
    // destroy it. With the list below, 0 and 39 are disabled, 1 is deactivated and the other
    // twelve are destroyed.
    auto remove = [&](int i, int how) {
        present[static_cast<size_t>(i)] = false;
        if (how == 0) boxes[static_cast<size_t>(i)]->GetComponent<Collider>()->SetEnabled(false);
        if (how == 1) boxes[static_cast<size_t>(i)]->SetActive(false);
        if (how == 2) scene.Destroy(boxes[static_cast<size_t>(i)]);
    };
    // From the end, from the front, every third from the middle, by each way of leaving.
    for (int i : {39, 38, 0, 1, 2, 20, 23, 26, 29, 32, 5, 8, 11, 14, 17})
        remove(i, i % 3);
    // Lets the deferred destructions happen before the row is probed.
    runner.StepFrame();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(hitAt(i), present[static_cast<size_t>(i)] ? "box" + std::to_string(i) : "") << "at " << i;

    // The ones switched off come back; the destroyed ones stay gone.
    for (int i = 0; i < 40; ++i) {
        // Remainder 2 marks the destroyed boxes, whose pointers in the vector must not be used
        // again; the test relies on the same i % 3 as the removal.
        if (present[static_cast<size_t>(i)] || i % 3 == 2) continue;
        // Both switches are turned on because a box was taken out by one or the other; the one
        // already on stays as it was. Boxes 0, 1 and 39 return, which makes 28 of the 40.
        boxes[static_cast<size_t>(i)]->SetActive(true);
        boxes[static_cast<size_t>(i)]->GetComponent<Collider>()->SetEnabled(true);
        present[static_cast<size_t>(i)] = true;
    }
    runner.StepFrame();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(hitAt(i), present[static_cast<size_t>(i)] ? "box" + std::to_string(i) : "") << "at " << i;
}

namespace {

// What one run leaves behind, in creation order, so two runs can be compared index by index.
struct Poses {
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    std::vector<std::string> contacts;
};

/// A pile of boxes and balls dropped onto the ground and swept by a kinematic mover.
Poses RunPile() {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    Poses out;
    MakeBox(s, "ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
    SceneObject* mover = MakeBox(s, "mover", Vec3(-5, 0.5f, 0), Vec3(1, 1, 4));
    MakeBody(mover, true);
    mover->AddComponent<Shuttle>()->m_from = Vec3(-5, 0.5f, 0);
    mover->GetComponent<Shuttle>()->m_to = Vec3(5, 0.5f, 0);
    std::vector<SceneObject*> pieces;
    for (int i = 0; i < 24; ++i) {
        // Four columns, six layers (i / 4 is an integer division) and three depths. Piece 10 gets
        // x = 2 * 0.9 - 1.5 = 0.3, y = 1 + 2 * 1.1 = 3.2 and z = 1 * 0.3 - 0.3 = 0.
        Vec3 p(static_cast<float>(i % 4) * 0.9f - 1.5f, 1 + static_cast<float>(i / 4) * 1.1f,
               static_cast<float>(i % 3) * 0.3f - 0.3f);
        SceneObject* o;
        if (i % 2 == 0) {
            o = MakeBox(s, "box" + std::to_string(i), p);
            // A different yaw per box and a slight tilt make the contacts irregular, which gives
            // the solver more chances to diverge between runs.
            o->GetTransform().SetEulerAngles(Vec3(0, 17.0f * static_cast<float>(i), 5));
        } else {
            o = s.CreateObject("ball" + std::to_string(i));
            o->GetTransform().SetPosition(p);
            o->AddComponent<SphereCollider>()->SetRadius(0.45f);
        }
        MakeBody(o, false);
        // Contacts of all pieces go into one shared log, so the order between pieces is recorded
        // too.
        Listen(o, out.contacts);
        pieces.push_back(o);
    }
    runner.RunFor(3.0f);
    for (SceneObject* o : pieces) {
        out.positions.push_back(o->GetTransform().Position());
        out.rotations.push_back(o->GetTransform().Rotation());
    }
    return out;
}

} // namespace

TEST(PhysicsWorldRuns, SameSceneGivesIdenticalRuns) {
    Poses first = RunPile();
    Poses second = RunPile();
    ASSERT_EQ(first.positions.size(), second.positions.size());
    bool moved = false;
    for (size_t i = 0; i < first.positions.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares the bytes, which is stricter than comparing floats: 0 and -0 count as
        // different. Two identical NaNs would pass, hence the separate check that positions are
        // finite.
        EXPECT_EQ(std::memcmp(&first.positions[i], &second.positions[i], sizeof(Vec3)), 0);
        EXPECT_EQ(std::memcmp(&first.rotations[i], &second.rotations[i], sizeof(Quat)), 0);
        EXPECT_TRUE(Math::IsFinite(first.positions[i]));
        // Pieces start with x between -1.5 and 1.2, so one beyond 2.5 was pushed or rolled away.
        // Without such motion, equal runs would prove little.
        moved = moved || std::abs(first.positions[i].x) > 2.5f;
    }
    EXPECT_TRUE(moved) << "the mover should have scattered the pile";
    EXPECT_GT(first.contacts.size(), 24u);
    EXPECT_EQ(first.contacts, second.contacts) << "contacts come in the same order";
}

TEST(PhysicsWorldRuns, RollingSlidingAndRestingBodiesBeginTheirContactOnce) {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    std::vector<std::string> log;
    MakeBox(s, "ground", Vec3(0, -0.5f, 0), Vec3(60, 1, 60));
    SceneObject* ball = s.CreateObject("ball");
    ball->GetTransform().SetPosition(Vec3(0, 2, 0));
    ball->AddComponent<SphereCollider>();
    MakeBody(ball, false)->SetVelocity(Vec3(3, 0, 0));
    SceneObject* trunk = s.CreateObject("trunk");
    trunk->GetTransform().SetPosition(Vec3(0, 2, 10));
    // Lays the capsule along x, across its velocity along z, so it rolls instead of sliding on its
    // length.
    trunk->AddComponent<CapsuleCollider>()->SetDirection(0);
    MakeBody(trunk, false)->SetVelocity(Vec3(0, 0, 2));
    SceneObject* sled = MakeBox(s, "sled", Vec3(-10, 0.6f, -10));
    MakeBody(sled, false)->SetVelocity(Vec3(4, 0, 0));
    SceneObject* crate = MakeBox(s, "crate", Vec3(10, 1, -10));
    MakeBody(crate, false);
    for (SceneObject* o : {ball, trunk, sled, crate})
        Listen(o, log);
    runner.RunFor(4.0f);
    // Sorted because the bodies land at different times. Whole-list equality then fails on a
    // second begin for the same pair as well as on a missing one.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"ball:collision:ground", "crate:collision:ground",
                                             "sled:collision:ground", "trunk:collision:ground"}));
    EXPECT_GT(ball->GetTransform().Position().x, 5.0f) << "the ball rolled on";
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.05f) << "the crate came to rest on the ground";
}

namespace {
// Refuses every object and prefab lookup with an error. That is enough for the plain number fields
// set here, which refer to nothing.
class NoReferences : public LoadContext {
public:
    SceneObject* ResolveObject(std::string_view, std::string& error) override {
        return error = "none here", nullptr;
    }
    std::shared_ptr<const Prefab> LoadPrefab(std::string_view, std::string& error) override {
        return error = "none here", nullptr;
    }
};
/// Sets a field as a content file would.
bool SetField(Component& c, const char* name, const nlohmann::json& value) {
    NoReferences context;
    FieldError error;
    // Goes through the reflected field and not the setter, so a value the setter would refuse can
    // reach the component. The name must be one of the component's reflected fields.
    return c.Type()->FindField(name)->Read(static_cast<Component*>(&c), value, context, error);
}
} // namespace

// Bad input is refused with a line naming the object, and the rest of the world goes on.
TEST(PhysicsWorldRuns, BadInputIsRefusedAndTheWorldGoesOn) {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    LogCapture logs;

    // A control: nothing is in its way, so its speed at the end shows whether the refusals
    // disturbed the stepping.
    SceneObject* reference = s.CreateObject("reference");
    reference->AddComponent<SphereCollider>();
    Rigidbody* falling = MakeBody(reference, false);

    SceneObject* flat = MakeBox(s, "flat", Vec3(0, 5, 20));
    flat->GetComponent<BoxCollider>()->SetSize(Vec3(0, 1, 1));
    EXPECT_TRUE(logs.Contains("BoxCollider on 'flat'"));
    EXPECT_EQ(flat->GetComponent<BoxCollider>()->Size(), Vec3(1));

    // A degenerate size that arrives without the setter (content) keeps the collider out.
    SceneObject* squashed = MakeBox(s, "squashed", Vec3(0, 5, 30));
    squashed->GetTransform().SetLocalScale(Vec3(1, 0, 1));
    SceneObject* thin = s.CreateObject("thin");
    // Kept inactive while the bad radii are written, so the colliders are first built from them
    // when the object is switched on.
    thin->SetActive(false);
    thin->GetTransform().SetPosition(Vec3(0, 5, 40));
    EXPECT_TRUE(SetField(*thin->AddComponent<SphereCollider>(), "radius", -1));
    EXPECT_TRUE(SetField(*thin->AddComponent<CapsuleCollider>(), "radius", 0));
    thin->SetActive(true);

    SceneObject* lost = MakeBox(s, "lost", Vec3(0, 0, 50));
    // Made without gravity, so with every bad input refused it must still be exactly where it
    // started.
    Rigidbody* lostBody = MakeBody(lost, false, false);
    lostBody->SetVelocity(Vec3(std::nanf(""), 0, 0));
    lostBody->MovePosition(Vec3(0, INFINITY, 0));
    lostBody->AddForce(Vec3(0, std::nanf(""), 0));
    lostBody->SetMass(0);

    // Dropped inside a building.
    MakeBox(s, "building", Vec3(0, 0, 60), Vec3(4, 4, 4));
    SceneObject* stuck = MakeBox(s, "stuck", Vec3(0, 0, 60));
    MakeBody(stuck, false, false);

    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(NAN, -1, 0)).has_value());
    runner.RunFor(0.1f);
    // Written to the transform after the body exists: the next step has to refuse it and restore
    // the body's last good position.
    lost->GetTransform().SetPosition(Vec3(NAN, 0, 50));
    runner.RunFor(1.0f);

    for (const char* line :
         {"SphereCollider on 'thin'", "CapsuleCollider on 'thin'", "BoxCollider on 'squashed'",
          "Rigidbody on 'lost': velocity", "Rigidbody on 'lost': move position", "Rigidbody on 'lost': force",
          "Rigidbody on 'lost': mass", "Rigidbody on 'lost': position", "Raycast:"}) {
        EXPECT_TRUE(logs.Contains(line)) << line;
    }
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 30), Vec3(0, -1, 0), 20).has_value()) << "squashed is out";
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 40), Vec3(0, -1, 0), 20).has_value()) << "thin is out";
    EXPECT_EQ(lost->GetTransform().Position(), Vec3(0, 0, 50)) << "the body stayed and wrote its pose back";
    EXPECT_EQ(lostBody->Velocity(), Vec3(0));
    EXPECT_EQ(lostBody->Mass(), 1);
    // Along one axis a unit cube clears a 4 unit cube once the centres are 2 + 0.5 = 2.5 apart;
    // 2.4 leaves room for a little remaining overlap.
    Vec3 out = stuck->GetTransform().Position() - Vec3(0, 0, 60);
    ASSERT_TRUE(Math::IsFinite(out));
    EXPECT_GT(std::max({std::abs(out.x), std::abs(out.y), std::abs(out.z)}), 2.4f)
        << "pushed out of the building";
    EXPECT_LT(glm::length(stuck->GetComponent<Rigidbody>()->Velocity()), 5.0f)
        << "pushed out, not blown away";
    // 0.1 s and 1 s of running make 55 steps of 0.02 s, hence 9.81 * 1.1 = 10.79 downwards.
    EXPECT_NEAR(falling->Velocity().y, -9.81f * 1.1f, 1e-3f) << "the rest of the world steps as usual";
}

// A ray on a layer or two tests the few colliders there; which those are follows every change at
// once, in the same frame: a layer changed, a collider added, switched off or made a body's, and
// more colliders on the layer than are worth testing one by one.
TEST(Raycasts, ALayerMaskFollowsEveryChangeOfWhatIsOnItsLayers) {
    constexpr int kRamps = 8;
    const uint32_t mask = 1u << kRamps;
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    SceneObject* low = MakeBox(scene, "low", Vec3(0, 0, 0), Vec3(4, 1, 4));
    SceneObject* high = MakeBox(scene, "high", Vec3(0, 2, 0), Vec3(4, 1, 4));
    runner.StepFrame();
    // Looks down at the origin through the one layer and names the nearest hit, with an empty
    // string for a miss. The tops are at 0.5 for low, 2.5 for high, 4.5 for the roof and 6.5 for
    // many20.
    auto down = [&](QueryTriggers triggers = QueryTriggers::Collide) -> std::string {
        auto hit = Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 20, mask, triggers);
        return hit ? hit->object->Name() : "";
    };
    // Declared outside the steps because one step fills it and a later one destroys what it holds.
    std::vector<SceneObject*> many;
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* expect;
    };
    const Step steps[] = {
        {"nothing on the layer", [] {}, ""},
        {"a collider put on it", [&] { low->SetLayer(kRamps); }, "low"},
        {"a nearer one put on it", [&] { high->SetLayer(kRamps); }, "high"},
        {"the nearer one switched off", [&] { high->SetActive(false); }, "low"},
        {"back", [&] { high->SetActive(true); }, "high"},
        {"the nearer one a trigger", [&] { high->GetComponent<BoxCollider>()->SetTrigger(true); }, "high"},
        {"a new one, nearer still, under a body",
         [&] {
             // The body is kinematic and the roof alone goes on the layer, so the query has to go
             // by the collider's own object, not by its body's.
             SceneObject* car = scene.CreateObject("car");
             car->GetTransform().SetPosition(Vec3(0, 4, 0));
             MakeBody(car, true, false);
             MakeBox(scene, "roof", Vec3(0, 4, 0), Vec3(2, 1, 2), false, &car->GetTransform())
                 ->SetLayer(kRamps);
         },
         "roof"},
        {"the roof taken off the layer", [&] { scene.Find("car/roof")->SetLayer(0); }, "high"},
        {"more on the layer than are tested one by one, the highest nearest",
         [&] {
             for (int i = 0; i < 40; ++i) {
                 // Box 20 is placed on the ray, above everything else. The other 39 stand in a row
                 // at z = 8, from x = -60 to 57, where the ray cannot touch them and they only add
                 // to the number on the layer.
                 const Vec3 at = i == 20 ? Vec3(0, 6, 0) : Vec3(static_cast<float>(i) * 3 - 60, 0, 8);
                 many.push_back(MakeBox(scene, "many" + std::to_string(i), at));
             }
             // The layer is set after all the boxes exist, so they are moved onto it from the one
             // they were created on.
             for (SceneObject* o : many)
                 o->SetLayer(kRamps);
         },
         "many20"},
        {"back to a few",
         [&] {
             for (SceneObject* o : many)
                 scene.Destroy(o);
         },
         "high"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // Tied to the text of the step's name: if that is reworded here or in the table, the frame
        // is not run and the destroyed boxes are still found. The other steps are queried with no
        // frame in between.
        if (std::string(s.name) == "back to a few") runner.StepFrame(); // destroyed at the frame's end
        EXPECT_EQ(down(), s.expect);
    }
    // At this point high is still a trigger and the roof is off the layer, so leaving triggers out
    // uncovers low.
    EXPECT_EQ(down(QueryTriggers::Ignore), "low") << "the trigger left out on request";
}
