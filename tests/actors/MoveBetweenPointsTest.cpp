/*
 * Checks movers, their crash sensors and their start zones by stepping a real scene and reading
 * back positions and flags. MakeMover builds a route of point objects with a kinematic body, and a
 * test then sets times or flags before stepping frames. Route tests compare the body's place with
 * the elapsed scene time, while crash and zone tests either set the sensor flag, call the trigger
 * handler directly or sweep real colliders into each other. The table-driven tests destroy their
 * objects after each row, so rows do not affect one another.
 */
#include "ActorFixture.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/MoveBetweenStart.h"
#include "actors/MoveTrigger.h"
#include "actors/RandomMovedCar.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

#include <cmath>

namespace {

using Loop = MoveBetweenPoints::Loop;

class Movers : public ActorScene {
protected:
    /// A mover whose kinematic box starts at the first point; points along x unless given.
    MoveBetweenPoints& MakeMover(const std::vector<Vec3>& points, Loop mode) {
        SceneObject* root = Make("Mover");
        SceneObject* body = Make("Body", points.empty() ? Vec3(0) : points[0], root);
        auto* rb = body->AddComponent<Rigidbody>();
        // Kinematic, so gravity leaves the body on its route until a crash makes it dynamic; the
        // crash test relies on that change.
        rb->SetKinematic(true);
        body->AddComponent<BoxCollider>();
        m_sensor = body->AddComponent<MoveTrigger>();
        auto* mover = root->AddComponent<MoveBetweenPoints>();
        mover->m_movedRigidbody = rb;
        mover->m_moveTriggers = {m_sensor};
        for (size_t i = 0; i < points.size(); ++i)
            mover->m_movePoints.emplace_back(Make(std::to_string(i), points[i], root));
        mover->LoopMode = mode;
        m_alarm = Make("Alarm", Vec3(0), body);
        mover->m_alarmLight = m_alarm;
        return *mover;
    }
    static Vec3 BodyPos(MoveBetweenPoints& m) { return m.m_movedRigidbody->GetTransform().Position(); }

    // These belong to the mover made last: MakeMover overwrites both, so a test that builds
    // several movers reaches only the newest one's sensor and alarm here.
    Ref<MoveTrigger> m_sensor;
    Ref<SceneObject> m_alarm;
};

struct RouteCase {
    const char* name;
    Loop mode;
    std::vector<Vec3> points;
    // Left empty, the mover's plain segment time applies. The rows without times expect 5 s a
    // segment: 0.5 s into a 10-unit leg gives x = 1.
    std::vector<float> times;
    bool forward;
    std::vector<std::pair<float, float>> xAt; ///< seconds after start, expected x of the body
    // Asks for random cars while the template list stays empty, so there is nothing to swap in at
    // the wrap.
    bool randomCarsWithoutTemplates = false;
};

// Segment times are per segment whatever its length, and movement along it is linear.
TEST_F(Movers, RouteModesFollowTheirSegmentsInTime) {
    const std::vector<Vec3> two = {Vec3(0), Vec3(10, 0, 0)};
    const std::vector<Vec3> three = {Vec3(0), Vec3(10, 0, 0), Vec3(10, 0, 10)};
    // Only x is compared, so a leg along z shows as a constant. In the forward circle the second
    // leg keeps x at 10 (1.5 s), and the closing leg runs diagonally back to point 0: halfway at
    // 2.5 s gives 5, and 2.95 s gives 0.5. A repeat wraps at 5 s, so 5.1 s is 0.1 s into the new
    // run, at 0.2.
    const RouteCase cases[] = {
        // t0 = 9 would be far slower: it is never used on a two-point shuttle from point 0.
        {"two-point ping-pong runs every leg in t1",
         Loop::PingPong,
         two,
         {9, 1},
         true,
         {{0.5f, 5}, {1.0f, 10}, {1.5f, 5}, {2.0f, 0}, {2.5f, 5}}},
        {"none stays on the last point", Loop::None, three, {}, true, {{2.5f, 5}, {12.0f, 10}}},
        {"circle closes back to point 0",
         Loop::Circle,
         three,
         {1, 1, 1},
         true,
         {{0.5f, 5}, {1.5f, 10}, {2.5f, 5}, {2.95f, 0.5f}}},
        {"circle starting backward never advances",
         Loop::Circle,
         three,
         {1, 1, 1},
         false,
         {{0.5f, 0}, {3.0f, 0}}},
        {"repeat jumps back to point 0 without a template",
         Loop::Repeat,
         two,
         {},
         true,
         {{0.5f, 1}, {5.1f, 0.2f}}},
        {"repeat asked for random cars with none to pick keeps its own body",
         Loop::Repeat,
         two,
         {},
         true,
         {{0.5f, 1}, {5.1f, 0.2f}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MoveBetweenPoints& m = MakeMover(c.points, c.mode);
        m.m_movePointsTime = c.times;
        m.m_moveForward = c.forward;
        m.m_isUseRandomCar = c.randomCarsWithoutTemplates;
        const Rigidbody* body = m.m_movedRigidbody.Get();
        Frame();
        const float t0 = Time::TimeSinceStart();
        for (const auto& [at, x] : c.xAt) {
            // The small margin keeps float rounding in the clock from adding a frame when the time
            // is practically reached.
            while (Time::TimeSinceStart() - t0 < at - 1e-4f)
                Frame();
            ASSERT_EQ(m.m_movedRigidbody.Get(), body) << "the same body all along";
            // The tolerance absorbs frame granularity: at 10 units per second, 0.35 is 35 ms of
            // travel.
            EXPECT_NEAR(BodyPos(m).x, x, 0.35f) << "at " << at << " s";
        }
        // The frame after Destroy lets the removal take effect before the next row builds its
        // mover.
        GetScene().Destroy(&m.GetSceneObject());
        Frame();
    }
}

TEST_F(Movers, PingPongFacesItsForwardDirectionBothWays) {
    MoveBetweenPoints& m = MakeMover({Vec3(0), Vec3(10, 0, 0)}, Loop::PingPong);
    m.m_movePointsTime = {9, 1};
    m.m_lookAtPoint = true;
    m.m_rotationSpeed = 100;
    // Three seconds cover the legs out, back and out again at 1 s each. Forward x must stay above
    // 0.99, within about 8 degrees of +x, so on the way back the body reverses instead of turning
    // round.
    for (float t = 0; t < 3; t += App::kHeadlessFrameTime) {
        Frame();
        EXPECT_GT(m.m_movedRigidbody->GetTransform().Forward().x, 0.99f) << "at " << t;
    }
}

TEST_F(Movers, RepeatWithRandomCarsRespawnsATemplateAndHidesAtTheWrap) {
    MoveBetweenPoints& m = MakeMover({Vec3(0), Vec3(10, 0, 0)}, Loop::Repeat);
    std::string error;
    auto car = Prefab::Load("prefabs/actors/car_taxi.json", error);
    ASSERT_TRUE(car) << error;
    m.m_isUseRandomCar = true;
    m.m_movedRandomRigidbogy = {car};
    m.m_moveTime = 1;
    SceneObject* hidden = Make("Hidden", Vec3(0), &m.GetSceneObject());
    m.m_disabledOnRepeat = hidden;
    SceneObject* first = &m.m_movedRigidbody->GetSceneObject();
    // The raw pointer serves only for comparing identity; the Ref turns false once the object is
    // destroyed, which is how the old car's removal is seen later.
    Ref<SceneObject> firstRef(first);

    // Steps until the wrap replaces the body, and has no time limit of its own. With one 1 s
    // segment that is due after about a second.
    while (m.m_movedRigidbody && &m.m_movedRigidbody->GetSceneObject() == first)
        Frame();
    EXPECT_FALSE(hidden->ActiveSelf()) << "hidden at the jump back";
    SceneObject& copy = m.m_movedRigidbody->GetSceneObject();
    EXPECT_NE(copy.GetComponent<RandomMovedCar>(), nullptr);
    EXPECT_EQ(copy.GetTransform().Parent(), &m.GetTransform());
    EXPECT_NEAR(copy.GetTransform().Position().x, 0, 0.2f);
    // The sensor list and the alarm must follow the swap to the copy, or a crash of the new car
    // would be looked for on the destroyed one.
    ASSERT_EQ(m.m_moveTriggers.size(), 1u);
    EXPECT_EQ(m.m_moveTriggers[0].Get(), copy.GetComponent<MoveTrigger>());
    EXPECT_EQ(m.m_alarmLight.Get(), copy.GetComponent<RandomMovedCar>()->m_alarmLight.Get());
    Frame();
    EXPECT_FALSE(firstRef) << "the old car is gone";
    // The two waits bracket the 0.1 s hiding time: the object is still off after 0.05 s and one
    // frame, and on again once more than 0.12 s have passed.
    RunFor(0.05f);
    EXPECT_FALSE(hidden->ActiveSelf());
    RunFor(0.07f);
    EXPECT_TRUE(hidden->ActiveSelf()) << "back 0.1 s later";
}

TEST_F(Movers, PingPongByStepMovesOneSegmentPerSwitchOn) {
    MoveBetweenPoints& m = MakeMover({Vec3(0), Vec3(10, 0, 0), Vec3(20, 0, 0)}, Loop::PingPongByStep);
    m.m_moveTime = 0.5f;
    // The stops turn back at both ends of the route. The first leg needs no switch-on, and each
    // later one follows from setting m_isWorking at the bottom of the loop.
    const float expected[] = {10, 20, 10, 0, 10};
    for (float x : expected) {
        // A leg lasts 0.5 s, so this wait would carry the body on past its stop if the mover did
        // not switch itself off there.
        RunFor(1.5f);
        EXPECT_FALSE(m.m_isWorking);
        EXPECT_NEAR(BodyPos(m).x, x, 0.4f);
        RunFor(0.5f);
        EXPECT_NEAR(BodyPos(m).x, x, 0.4f) << "stands still until switched on";
        m.m_isWorking = true;
    }
}

TEST_F(Movers, ALatchedSensorCrashesTheMoverOnEveryTick) {
    MoveBetweenPoints& m = MakeMover({Vec3(0), Vec3(10, 0, 0)}, Loop::PingPong);
    RunFor(0.3f);
    EXPECT_FALSE(m_alarm->ActiveSelf()) << "off at start";
    // Latches the sensor by hand, with no contact needed; nothing here clears it, so it still
    // holds for the second crash below.
    m_sensor->m_isEnableRagdoll = true;
    RunFor(0.05f);
    EXPECT_TRUE(m.isCrashed);
    EXPECT_FALSE(m.m_movedRigidbody->IsKinematic());
    EXPECT_TRUE(m_alarm->ActiveSelf());
    const float y0 = BodyPos(m).y;
    // Whatever switches it on or turns its alarm off, the next tick crashes it again.
    m.m_isWorking = true;
    m_alarm->SetActive(false);
    RunFor(0.05f);
    EXPECT_FALSE(m.m_isWorking);
    EXPECT_TRUE(m_alarm->ActiveSelf());
    RunFor(0.5f);
    EXPECT_LT(BodyPos(m).y, y0 - 0.5f) << "falls with gravity and the push down";
}

TEST_F(Movers, ATimeListOfTheWrongLengthIsReportedAndStillUsed) {
    LogCapture log;
    MoveBetweenPoints& m = MakeMover({Vec3(0), Vec3(10, 0, 0), Vec3(20, 0, 0)}, Loop::None);
    // Two times for three points. The first leg takes entry 1, 2 s, rather than the 7 s of entry
    // 0; the next leg finds no entry and falls back to m_moveTime, 4 s.
    m.m_movePointsTime = {7, 2};
    m.m_moveTime = 4;
    Frame();
    EXPECT_TRUE(log.Contains("MOVED OBJECT TIME IS NOT CORRECT"));
    EXPECT_FLOAT_EQ(m.m_currentMoveTime, 2) << "entry 1 exists";
    m.NextPoint(false);
    EXPECT_FLOAT_EQ(m.m_currentMoveTime, 4) << "no entry 2: the plain segment time";
}

struct SensorCase {
    const char* tag;
    bool onlyPlayer;
    bool latches;
};

TEST_F(Movers, SensorsIgnoreZonesAndPassThroughTags) {
    // The first three tags are ignored even without the player filter. An untagged object latches
    // the sensor only while that filter is off, and the player still latches it with the filter
    // on.
    const SensorCase cases[] = {
        {"NoCollide", false, false}, {"EffectTrigger", false, false}, {"ParkingZone", false, false},
        {"Untagged", false, true},   {"Untagged", true, false},       {"Player", true, true},
        {"Prop", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.onlyPlayer ? ", player only" : ""));
        // A real contact: a kinematic sensor body sweeps into a static trigger.
        SceneObject* sensorObj = Make("Sensor", Vec3(0, 0, -3));
        auto* rb = sensorObj->AddComponent<Rigidbody>();
        rb->SetKinematic(true);
        sensorObj->AddComponent<BoxCollider>();
        auto* sensor = sensorObj->AddComponent<MoveTrigger>();
        sensor->m_checkOnlyPlayer = c.onlyPlayer;
        SceneObject* other = Make("Other", Vec3(0, 0, 0));
        other->SetTag(c.tag);
        other->AddComponent<BoxCollider>()->SetTrigger(true);
        // Ten steps of 0.3 take the sensor from z = -3 to 0, the centre of the other box, so the
        // two surely overlap by the end. One frame per step lets the physics carry out each move.
        for (int i = 1; i <= 10; ++i) {
            rb->MovePosition(Vec3(0, 0, -3 + 0.3f * i));
            Frame();
        }
        EXPECT_EQ(sensor->m_isEnableRagdoll, c.latches);
        GetScene().Destroy(sensorObj);
        GetScene().Destroy(other);
        Frame();
    }
}

TEST_F(Movers, AStartZoneSchedulesOneStartPerQualifyingContact) {
    MoveBetweenPoints& m = MakeMover({Vec3(0), Vec3(10, 0, 0)}, Loop::PingPong);
    SceneObject* zoneObj = Make("Zone");
    // Inactive while its fields are filled: the zone switches its movers off as it comes alive, so
    // the list must be complete by then.
    zoneObj->SetActive(false);
    auto* zone = zoneObj->AddComponent<MoveBetweenStart>();
    zone->m_moveScript = {&m};
    zone->m_delay = 0.5f;
    zoneObj->SetActive(true);
    EXPECT_FALSE(m.m_isWorking) << "switched off when the zone is made";

    SceneObject* car = Make("Car");
    car->SetTag("Player");
    auto* carCollider = car->AddComponent<BoxCollider>();
    SceneObject* ignored = Make("Sign");
    ignored->SetTag("EffectTrigger");
    auto* ignoredCollider = ignored->AddComponent<BoxCollider>();

    zone->OnTriggerEnter(*ignoredCollider);
    // Longer than the 0.5 s delay, so a start wrongly scheduled by the ignored tag would show.
    RunFor(0.6f);
    EXPECT_FALSE(m.m_isWorking);
    zone->OnTriggerEnter(*carCollider);
    // Counted from the first contact, the starts fall due at 0.5 s and 0.7 s. The check at 0.55 s
    // sees the first; the mover is then switched off by hand, and the check at 0.8 s sees the
    // second, so a repeated contact neither replaces nor cancels a pending start.
    RunFor(0.2f);
    zone->OnTriggerEnter(*carCollider);
    RunFor(0.35f);
    EXPECT_TRUE(m.m_isWorking) << "the first contact's start";
    m.m_isWorking = false;
    RunFor(0.25f);
    EXPECT_TRUE(m.m_isWorking) << "the second contact's own start";
}

} // namespace
