#include "PhysicsTestScene.h"
#include "TestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_NEAR(100 - ball->GetTransform().Position().y, 0.5f * 9.81f, 0.15f);
    EXPECT_EQ(floating->GetTransform().Position(), Vec3(5, 100, 0)) << "no gravity, no motion";
}

TEST(Rigidbodies, ConstraintsHoldAgainstGravityAndHits) {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    // Slides along x at constant height, never turning, while a mover clips its corner.
    SceneObject* sled = MakeBox(s, "sled", Vec3(0, 0, 0.8f));
    Rigidbody* body = MakeBody(sled, false);
    body->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    body->SetVelocity(Vec3(1, 5, 0));
    body->SetAngularVelocity(Vec3(0, 3, 0));
    SceneObject* mover = MakeBox(s, "mover", Vec3(-5, 0, 0));
    MakeBody(mover, true);
    mover->AddComponent<Shuttle>();
    runner.RunFor(1.0f);

    Vec3 p = sled->GetTransform().Position();
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(body->Velocity().y, 0.0f);
    EXPECT_GT(p.x, 2.0f) << "the mover's hit still pushed it along the free axes";
    EXPECT_LT(Math::Angle(sled->GetTransform().Rotation(), Math::Identity()), 1e-3f);
}

TEST(Rigidbodies, AngularVelocityIsCapped) {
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
        body->SetAngularDrag(0);
        if (c.cap != body->MaxAngularVelocity()) body->SetMaxAngularVelocity(c.cap);
        body->SetAngularVelocity(c.asked);
        EXPECT_NEAR(glm::length(body->AngularVelocity()), c.expected, 1e-4f);
        runner.RunFor(0.1f); // 5 steps
        EXPECT_NEAR(glm::length(body->AngularVelocity()), c.expected, 1e-3f);
        float turned = Math::Angle(o->GetTransform().Rotation(), Math::Identity());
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
    EXPECT_EQ(car->GetTransform().Position(), Vec3(0, 10, 0));

    body->SetKinematic(false);
    body->SetVelocity(Vec3(10, 10, 10));
    body->SetAngularVelocity(Vec3(0, 800, 0));
    body->AddForce(Vec3(0, -350, 0));
    runner.StepFrame(0.02f);
    Vec3 p = car->GetTransform().Position();
    EXPECT_NEAR(p.x, 0.2f, 1e-4f);
    // One step: gravity plus the force of 350 N on 1 kg, then the move.
    EXPECT_NEAR(body->Velocity().y, 10 - (9.81f + 350) * 0.02f, 1e-3f);
    EXPECT_NEAR(p.y, 10 + body->Velocity().y * 0.02f, 1e-4f);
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
    float speed = dynamic->Velocity().y;

    // A dynamic body's transform teleports it and keeps its velocity.
    falling->GetTransform().SetPosition(Vec3(20, 50, 0));
    // A kinematic body follows its transform.
    lift->GetTransform().SetPosition(Vec3(10, 3, 0));
    runner.StepFrame(0.02f);
    EXPECT_NEAR(falling->GetTransform().Position().x, 20, 1e-5f);
    EXPECT_NEAR(falling->GetTransform().Position().y, 50 + (speed - 9.81f * 0.02f) * 0.02f, 1e-3f);
    EXPECT_EQ(kinematic->Position(), Vec3(10, 3, 0));
    auto hit = Physics::Raycast(Vec3(10, 10, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);

    // MovePosition sweeps the kinematic body there in the next step, and the transform follows.
    kinematic->MovePosition(Vec3(10, 3, 4));
    EXPECT_EQ(lift->GetTransform().Position(), Vec3(10, 3, 0)) << "not before the step";
    runner.StepFrame(0.02f);
    EXPECT_EQ(lift->GetTransform().Position(), Vec3(10, 3, 4));
    EXPECT_NEAR(kinematic->Velocity().z, 4 / 0.02f, 1e-2f);
}

TEST(Rigidbodies, ChildCollidersMoveWithTheNearestBody) {
    SceneRunner runner;
    Scene& s = runner.GetScene();
    SceneObject* truck = s.CreateObject("truck");
    truck->GetTransform().SetPosition(Vec3(0, 20, 0));
    Rigidbody* truckBody = MakeBody(truck, false);
    SceneObject* cab = MakeBox(s, "cab", Vec3(2, 20, 0), Vec3(1), false, &truck->GetTransform());
    SceneObject* trailer = s.CreateObject("trailer", &truck->GetTransform());
    Rigidbody* trailerBody = MakeBody(trailer, true);
    SceneObject* load = MakeBox(s, "load", Vec3(-2, 20, 0), Vec3(1), false, &trailer->GetTransform());
    SceneObject* post = MakeBox(s, "post", Vec3(8, 0, 0));

    EXPECT_EQ(cab->GetComponent<Collider>()->AttachedRigidbody(), truckBody);
    EXPECT_EQ(load->GetComponent<Collider>()->AttachedRigidbody(), trailerBody);
    EXPECT_EQ(post->GetComponent<Collider>()->AttachedRigidbody(), nullptr);

    runner.RunFor(1.0f);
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
    runner.StepFrame();
    EXPECT_EQ(load->GetComponent<Collider>()->AttachedRigidbody(), truckBody);
}

TEST(Rigidbodies, ConstraintsReadFromContent) {
    struct Case {
        nlohmann::json value;
        bool ok;
        RigidbodyConstraints expected;
    };
    const Case cases[] = {
        {"FreezeRotation", true, RigidbodyConstraints::FreezeRotation},
        {nlohmann::json::array({"FreezePositionY", "FreezeRotationX"}), true,
         RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX},
        {6, true, RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionY},
        {"FreezeEverything", false, RigidbodyConstraints::None},
        {1, false, RigidbodyConstraints::None},
    };
    class NoReferences : public LoadContext {
    public:
        SceneObject* ResolveObject(std::string_view, std::string&) override { return nullptr; }
        std::shared_ptr<const Prefab> LoadPrefab(std::string_view, std::string&) override { return nullptr; }
    } context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        RigidbodyConstraints v = RigidbodyConstraints::None;
        FieldError error;
        EXPECT_EQ(FieldTraits<RigidbodyConstraints>::Read(v, c.value, context, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.expected);
        } else {
            EXPECT_FALSE(error.message.empty());
        }
    }
    const TypeInfo* type = TypeRegistry::Find("Rigidbody");
    ASSERT_NE(type, nullptr);
    for (const char* field :
         {"mass", "isKinematic", "useGravity", "maxAngularVelocity", "constraints", "drag", "angularDrag"}) {
        EXPECT_NE(type->FindField(field), nullptr) << field;
    }
    const TypeInfo* capsule = TypeRegistry::Find("CapsuleCollider");
    ASSERT_NE(capsule, nullptr);
    for (const char* field : {"center", "radius", "height", "direction", "isTrigger"}) {
        EXPECT_NE(capsule->FindField(field), nullptr) << field;
    }
}
