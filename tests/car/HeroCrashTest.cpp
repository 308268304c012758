/*
 * Checks what a car does when it meets something: a trigger passed to OnTriggerEnter can crash it,
 * a solid hit passed to OnCollisionEnter throws coloured debris. Most tests build the obstacle or
 * the Collision by hand and call the handler directly, so the result does not hang on the physics
 * step finding a contact; the last one drives into a real body instead. A crash needs a car on its
 * trajectory, so the crash tests shoot the car and run a few ticks before the trigger arrives.
 */
#include "car/CarFixture.h"

#include "car/StreetCarColor.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshRenderer.h"

namespace {

class CarCrash : public CarScene {
protected:
    /// A trigger obstacle with that tag beside the road.
    Collider& Obstacle(const std::string& tag) {
        SceneObject* o = GetScene().CreateObject("Obstacle", &m_level->GetTransform());
        o->SetTag(tag);
        o->GetTransform().SetPosition(Vec3(3, 0, 10));
        auto* c = o->AddComponent<BoxCollider>();
        c->SetTrigger(true);
        return *c;
    }
    /// Launches a straight run and drives a few ticks.
    Hero& Driving() {
        Hero& car = SpawnCar();
        car.Shot(0, false, false);
        RunFor(0.3f);
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // so cannot stand in a function that returns a reference.
        EXPECT_TRUE(car.m_isOnTrajectory);
        return car;
    }
};

TEST_F(CarCrash, LaunchVelocityAndSoundFollowTheObstacleTag) {
    struct Case {
        const char* tag;
        Vec3 move; ///< the last tick's displacement at the contact
        Vec3 velocity;
        const char* sound;
    };
    // In the hole rows the launch follows the displacement: a move along x gives 26 on x and 1 on
    // the other axes, and a car with no displacement gets 1 on each axis, so a zero-length move
    // must still give a finite velocity. The other rows expect 10 on each axis although the car
    // moves only along z.
    const Case cases[] = {
        {"Building", {0, 0, 0.8f}, {10, 10, 10}, "car_crash"},
        {"Prop", {0, 0, 0.8f}, {10, 10, 10}, "car_crash"},
        {"Hole", {0.8f, 0, 0}, {26, 1, 1}, "car_crash_hole"},
        {"Hole", {0, 0, 0}, {1, 1, 1}, "car_crash_hole"},
        {"Untagged", {0, 0, 0.8f}, {10, 10, 10}, "car_crash_car"},
        {"Traffic", {0, 0, 0.8f}, {10, 10, 10}, "car_crash_car"},
    };
    for (const auto& c : cases) {
        // Two rows share the tag Hole, so the standing one gets a suffix that tells them apart in
        // a failure.
        SCOPED_TRACE(std::string(c.tag) + (glm::length(c.move) == 0 ? " standing" : ""));
        Hero& car = Driving();
        car.Invoke("RotateHeroOnFinish", 1.5f); // as a stop would leave it pending
        // Set after the drive with no tick in between, so the handler reads this value and not the
        // one the drive left behind.
        car.m_moveVector = c.move;
        car.OnTriggerEnter(Obstacle(c.tag));
        ASSERT_TRUE(car.IsCarCrashed());
        EXPECT_FALSE(car.m_isOnTrajectory);
        EXPECT_FALSE(car.m_isActive);
        EXPECT_FALSE(car.m_rigidbody->IsKinematic());
        EXPECT_TRUE(NearVec(car.m_rigidbody->Velocity(), c.velocity, 1e-4f));
        EXPECT_GT(glm::length(car.m_rigidbody->AngularVelocity()), 1.0f) << "flung into a spin";
        // The loop checks the two other crash sounds as well, so a row fails if a wrong sound
        // plays beside the right one.
        for (const char* s : {"car_crash", "car_crash_hole", "car_crash_car"})
            EXPECT_EQ(Playing(s), std::string(s) == c.sound) << s;
        EXPECT_FALSE(car.IsInvoking("RotateHeroOnFinish")) << "the pending finish turn is cancelled";
        EXPECT_TRUE(Model().GetTransform().Parent() && m_hero->m_carSkin->m_car->IsInvoking("SwitchLight"))
            << "the alarm blinks";
        // Rebuilds the fixture by hand for the next row, because a crashed car and its playing
        // sound would spoil the next checks. After the last row the new SetUp leaves gtest a live
        // scene for its own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(CarCrash, OnlyADrivingCarCrashesAndOnlyOnce) {
    Hero& placed = SpawnCar();
    placed.OnTriggerEnter(Obstacle("Building"));
    EXPECT_FALSE(placed.IsCarCrashed()) << "a car waiting at the start does not crash";
    // The waiting car goes, and a frame passes, before the second one is spawned, so the sound and
    // velocity checks below concern one car.
    GetScene().Destroy(&placed.GetSceneObject());
    Frame();

    Hero& car = Driving();
    Collider& wall = Obstacle("Building");
    car.OnTriggerEnter(wall);
    ASSERT_TRUE(car.IsCarCrashed());
    const size_t copies = SoundCopies();
    // The first crash has already set a launch velocity. Zeroing it makes a repeated launch
    // visible, since a second one with the same values would otherwise change nothing.
    car.m_rigidbody->SetVelocity(Vec3(0));
    car.OnTriggerEnter(wall);
    // A different tag is tried too: it would bring its own velocity and the car_crash_hole sound
    // if the handler ran again.
    car.OnTriggerEnter(Obstacle("Hole"));
    EXPECT_TRUE(NearVec(car.m_rigidbody->Velocity(), Vec3(0), 1e-5f)) << "no second launch";
    EXPECT_EQ(SoundCopies(), copies) << "no second crash sound";
    EXPECT_FALSE(Playing("car_crash_hole"));

    // The velocity is still zero here, so any drop in the next 0.3 s comes from the pull after the
    // crash and not from the launch.
    const float y = car.GetTransform().Position().y;
    RunFor(0.3f);
    EXPECT_LT(car.GetTransform().Position().y, y) << "pulled down hard after the crash";
}

TEST_F(CarCrash, StoppingCarIgnoresObstaclesButStillReportsTheParkingZone) {
    Hero& car = SpawnCar();
    car.Shot(0, false, false);
    // The trigger is sent only once isCarStop is set, the state in which even a Prop must not
    // crash the car.
    ASSERT_TRUE(RunUntil([&] { return car.isCarStop; }));
    car.OnTriggerEnter(Obstacle("Prop"));
    EXPECT_FALSE(car.IsCarCrashed());
    for (const char* tag : {"NoCollide", "ParkingZone", "EffectTrigger"}) {
        car.OnTriggerEnter(Obstacle(tag));
        EXPECT_FALSE(car.isjump) << tag;
    }
    EXPECT_FALSE(Playing("car_crash"));
}

TEST_F(CarCrash, TheModelStraightensWhileTheBodyTumbles) {
    Hero& car = SpawnCar(Vec3(-4, 0, 0));
    // An aim of 0.6 is a sharp bend, so the model has gained a local yaw and lean. Without that
    // rotation the final check would pass with nothing straightened, which the ASSERT below rules
    // out.
    car.Shot(0.6f, false, false);
    RunFor(0.4f);
    ASSERT_GT(glm::length(car.m_car->GetTransform().LocalEulerAngles()), 1.0f) << "drifting and leaning";
    car.OnTriggerEnter(Obstacle("Building"));
    RunFor(0.6f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(car.m_car->GetTransform().LocalRotation(), Math::Identity())), 1, 1e-4f);
}

TEST_F(CarCrash, OneBurstOfDebrisInCarTheirAndWhiteColours) {
    Hero& car = SpawnCar();
    SceneObject* traffic = GetScene().CreateObject("Traffic", &m_level->GetTransform());
    const Color theirs(0.1f, 0.7f, 0.2f, 1);
    traffic->AddComponent<StreetCarColor>()->m_color = theirs;
    // The collider belongs to a child without a StreetCarColor of its own, so the debris can only
    // get the colour by looking up to the parent.
    SceneObject* door = GetScene().CreateObject("Door", &traffic->GetTransform());
    door->GetTransform().SetPosition(Vec3(2, 0, 5));
    auto* doorCollider = door->AddComponent<BoxCollider>();

    // Taken after the traffic object is in place, so the children from this index on are the
    // pieces. The door hangs under the traffic object and does not count here.
    const size_t before = m_level->GetTransform().ChildCount();
    Collision hit;
    hit.collider = doorCollider;
    hit.object = door;
    car.m_moveVector = Vec3(0, 0, 0.5f);
    car.OnCollisionEnter(hit);
    EXPECT_FALSE(car.IsCarCrashed()) << "a solid hit alone does not crash";

    const Color ours = car.m_carSkin->GetCarColor();
    // With equal colours the order check below could not tell one group of pieces from the other.
    ASSERT_NE(ours.ToVec4(), theirs.ToVec4());
    std::vector<Color> colours;
    const auto& children = m_level->GetTransform().Children();
    for (size_t i = before; i < children.size(); ++i) {
        SceneObject& piece = children[i]->GetSceneObject();
        EXPECT_TRUE(piece.ActiveSelf());
        // Pieces scatter by up to 1 on each axis around the struck object at height 1.2, moved
        // back by three displacements: (2, 1.2, 5) less (0, 0, 1.5) gives (2, 1.2, 3.5).
        Vec3 offset = piece.GetTransform().Position() - (Vec3(2, 1.2f, 5) - car.m_moveVector * 3.0f);
        EXPECT_LE(std::max({std::fabs(offset.x), std::fabs(offset.y), std::fabs(offset.z)}), 1.0f + 1e-4f);
        const float s = piece.GetTransform().LocalScale().x;
        // The size is random between a fifth of 0.16 and the whole, that is 0.032 to 0.16, with a
        // little room for rounding.
        EXPECT_TRUE(s >= 0.2f * 0.16f - 1e-6f && s <= 0.16f + 1e-6f) << s;
        colours.push_back(piece.GetComponent<MeshRenderer>()->GetMaterial().MainColor());
    }
    ASSERT_EQ(colours.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        // The order of creation matters: pieces 0 to 3 take the car's colour, 4 to 7 the other
        // object's and 8 to 11 white.
        const Color want = i < 4 ? ours : i < 8 ? theirs : Color::White();
        EXPECT_EQ(colours[i].ToVec4(), want.ToVec4()) << "piece " << i;
    }
    // Colouring a piece must not write into a material shared with m_cube, or the template itself
    // would change colour.
    EXPECT_EQ(car.m_cube->GetComponent<MeshRenderer>()->GetMaterial().MainColor().ToVec4(),
              Color::White().ToVec4())
        << "the template keeps its own material";

    car.OnCollisionEnter(hit);
    EXPECT_EQ(m_level->GetTransform().ChildCount(), before + 12) << "one burst per car";
}

TEST_F(CarCrash, DebrisOfAnUnmarkedObjectTakesTheCarColour) {
    Hero& car = SpawnCar();
    SceneObject* wall = GetScene().CreateObject("Wall", &m_level->GetTransform());
    // Without a StreetCarColor the lookup hands back the colour passed in as the fallback.
    EXPECT_EQ(car.GetCollidedColor(*wall, Color(0.3f, 0.2f, 0.1f)).ToVec4(),
              Color(0.3f, 0.2f, 0.1f).ToVec4());
    wall->SetTag("NoCollide");
    Collision hit;
    hit.object = wall;
    car.OnCollisionEnter(hit);
    EXPECT_FALSE(car.isCollided) << "pass-through objects throw nothing";
}

} // namespace

namespace {

TEST_F(CarCrash, DrivingIntoALooseBodyThrowsDebrisThroughThePhysicsContacts) {
    Hero& car = SpawnCar();
    SceneObject* crate = GetScene().CreateObject("Crate", &m_level->GetTransform());
    crate->GetTransform().SetPosition(Vec3(0, 0.5f, 12));
    crate->AddComponent<BoxCollider>();
    // The crate is solid and has a body of its own, so the contact arrives as a collision and not
    // as a trigger.
    crate->AddComponent<Rigidbody>();
    car.Shot(0, false, false);
    ASSERT_TRUE(RunUntil([&] { return car.isCollided; }, 1.0f)) << "the contact reached the car";
    size_t pieces = 0;
    for (const Transform* c : m_level->GetTransform().Children())
        pieces += c->GetSceneObject().Name() == car.m_cube->Name();
    EXPECT_EQ(pieces, 12u);
    EXPECT_FALSE(car.IsCarCrashed()) << "a solid hit alone does not crash";
}

} // namespace
