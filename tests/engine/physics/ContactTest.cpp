/*
 * Checks which enter events the physics sends, to whom and in what order. Most cases are rows of a
 * table: each row builds a scene, runs it for a set time and compares the shared log with the
 * expected lines. MakeCar supplies the moving side, a kinematic box on a Shuttle, and Listen hooks
 * objects to the log. Objects are created in a deliberate order, because the one registered first
 * is told first.
 */
#include "PhysicsTestScene.h"
#include "TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A mover "car" shuttles along x through x = 0, where the case puts what it meets.
struct ContactCase {
    const char* name;
    // Builds the scene and hooks its objects to the list; it runs before the first step.
    std::function<void(Scene&, std::vector<std::string>&)> build;
    float seconds;
    std::vector<std::string> expected; ///< in the order sent
};

SceneObject* MakeCar(Scene& scene, std::vector<std::string>& log, bool byTransform = false) {
    // Starts where the Shuttle's path begins, so the first step does not jump.
    SceneObject* car = MakeBox(scene, "car", Vec3(-5, 0, 0));
    MakeBody(car, true);
    car->AddComponent<Shuttle>()->m_byTransform = byTransform;
    Listen(car, log);
    return car;
}

const ContactCase kCases[] = {
    {"kinematic car through a static trigger",
     [](Scene& s, auto& log) {
         MakeCar(s, log);
         Listen(MakeBox(s, "zone", Vec3(0), Vec3(1), true), log);
     },
     1.2f,
     {"car:trigger:zone", "zone:trigger:car"}},
    {"kinematic car moved by its transform through a static trigger",
     [](Scene& s, auto& log) {
         MakeCar(s, log, true);
         Listen(MakeBox(s, "zone", Vec3(0), Vec3(1), true), log);
     },
     1.2f,
     {"car:trigger:zone", "zone:trigger:car"}},
    {"kinematic car through a kinematic trigger",
     [](Scene& s, auto& log) {
         MakeCar(s, log);
         SceneObject* zone = MakeBox(s, "zone", Vec3(0), Vec3(1), true);
         // Neither side is dynamic here; a trigger still reports a kinematic body that enters it.
         MakeBody(zone, true);
         Listen(zone, log);
     },
     1.2f,
     {"car:trigger:zone", "zone:trigger:car"}},
    {"dynamic prop hit by a kinematic mover",
     [](Scene& s, auto& log) {
         MakeCar(s, log);
         SceneObject* prop = MakeBox(s, "prop", Vec3(0));
         // Without gravity the prop stays at the car's height, as there is no ground under it.
         MakeBody(prop, false, false);
         Listen(prop, log);
     },
     0.6f,
     {"car:collision:prop", "prop:collision:car"}},
    {"kinematic car through a static solid gives nothing",
     [](Scene& s, auto& log) {
         MakeCar(s, log);
         Listen(MakeBox(s, "building", Vec3(0)), log);
     },
     1.2f,
     {}},
    {"two statics give nothing",
     [](Scene& s, auto& log) {
         // These overlap from the start, the zone from -1 to 1 and the building from 0 to 1, but
         // neither has a body.
         Listen(MakeBox(s, "zone", Vec3(0), Vec3(2), true), log);
         Listen(MakeBox(s, "building", Vec3(0.5f, 0, 0)), log);
     },
     0.5f,
     {}},
    {"re-entry fires again",
     [](Scene& s, auto& log) {
         MakeCar(s, log);
         // The second entry comes on the way back at 1.4 s; a third would come at 2.4 s, after the
         // run ends at 2.2 s.
         Listen(MakeBox(s, "zone", Vec3(0), Vec3(1), true), log);
     },
     2.2f,
     {"car:trigger:zone", "zone:trigger:car", "car:trigger:zone", "zone:trigger:car"}},
    {"an inactive trigger fires nothing",
     [](Scene& s, auto& log) {
         MakeCar(s, log);
         SceneObject* zone = MakeBox(s, "zone", Vec3(0), Vec3(1), true);
         Listen(zone, log);
         zone->SetActive(false);
     },
     1.2f,
     {}},
    {"a trigger on a child reaches the body's object too",
     [](Scene& s, auto& log) {
         SceneObject* car = s.CreateObject("car");
         car->GetTransform().SetPosition(Vec3(-5, 0, 0));
         // The body's object has no collider of its own; its only shape is the sensor below. The
         // zone is told of the sensor, while both the sensor and the car are told of the zone.
         MakeBody(car, true);
         car->AddComponent<Shuttle>();
         Listen(car, log);
         Listen(MakeBox(s, "sensor", Vec3(-5, 0, 0), Vec3(1), true, &car->GetTransform()), log);
         Listen(MakeBox(s, "zone", Vec3(0), Vec3(1), true), log);
     },
     1.2f,
     {"sensor:trigger:zone", "car:trigger:zone", "zone:trigger:sensor"}},
    {"a solid child of a body tells which child was hit",
     [](Scene& s, auto& log) {
         MakeCar(s, log);
         SceneObject* truck = s.CreateObject("truck");
         truck->GetTransform().SetPosition(Vec3(1, 0, 0));
         MakeBody(truck, false, false);
         Listen(truck, log);
         // The rear box is out of the car's reach within 0.6 s, so it listens but must stay
         // silent. The car is told of the front box, not of the truck that owns the body.
         Listen(MakeBox(s, "rear", Vec3(4, 0, 0), Vec3(1), false, &truck->GetTransform()), log);
         Listen(MakeBox(s, "front", Vec3(1, 0, 0), Vec3(1), false, &truck->GetTransform()), log);
     },
     0.6f,
     {"car:collision:front", "front:collision:car", "truck:collision:car"}},
};

} // namespace

TEST(Contacts, EnterEventsByCase) {
    for (const ContactCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new scene per row, so nothing left by one case can touch the next.
        SceneRunner runner;
        std::vector<std::string> log;
        c.build(runner.GetScene(), log);
        runner.RunFor(c.seconds);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(Contacts, KinematicMoverPushesAndReportsTheHit) {
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    std::vector<std::string> log;
    MakeCar(scene, log);
    SceneObject* prop = MakeBox(scene, "prop", Vec3(0));
    Rigidbody* body = MakeBody(prop, false, false);
    // Listens on the prop's side, so the normal and the relative velocity below are those the prop
    // is given.
    ContactLog* seen = Listen(prop, log);
    runner.RunFor(0.6f);

    // One line for each side, which also shows that the collision read below has been filled in.
    ASSERT_EQ(log.size(), 2u);
    // The mover sweeps at 10 units per second along +x and shoves the prop ahead of it.
    EXPECT_GT(body->Velocity().x, 5.0f);
    EXPECT_GT(prop->GetTransform().Position().x, 0.5f);
    const Collision& hit = seen->m_lastCollision;
    EXPECT_EQ(hit.object->Name(), "car");
    EXPECT_NE(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-3f) << "points from the car towards the prop";
    EXPECT_NEAR(hit.relativeVelocity.x, 10.0f, 0.5f) << "the car closes in at its sweep speed";
}

TEST(Contacts, HandlersMayDestroyWhatTheyTouch) {
    // The zone's handler destroys the car: the car gets no event after that.
    class Destroyer : public Component {
    public:
        void OnTriggerEnter(Collider& other) override { GetScene().Destroy(&other.GetSceneObject()); }
    };
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    std::vector<std::string> log;
    // The zone must be made before the car: the order of creation decides who is told first.
    SceneObject* zone = MakeBox(scene, "zone", Vec3(0), Vec3(1), true);
    zone->AddComponent<Destroyer>();
    MakeCar(scene, log);
    runner.RunFor(1.2f);
    // Only the car writes to this log, so an empty log means its own event was dropped once it had
    // been destroyed.
    EXPECT_TRUE(log.empty()) << "the zone registered first, so it is told first";
    EXPECT_EQ(scene.Find("car"), nullptr);
}
