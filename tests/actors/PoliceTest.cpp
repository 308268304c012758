#include "ActorFixture.h"

#include "actors/Police.h"
#include "engine/render/Renderer.h"

namespace {

class PoliceCar : public ActorScene {
protected:
    /// The shipped police car, its arc's end moved to `endZ` ahead (the middle marker halfway).
    Police& Spawn(float endZ = 16) {
        SceneObject* root = Load("prefabs/actors/police.json");
        police = root->GetComponent<Police>();
        police->m_wayPoints[1]->GetTransform().SetLocalPosition(Vec3(0, 0, endZ / 2));
        police->m_wayPoints[2]->GetTransform().SetLocalPosition(Vec3(0, 0, endZ));
        return *police;
    }
    Vec3 CarPos() const { return police->m_car->GetTransform().Position(); }
    Vec3 EndPos() const { return police->m_wayPoints[2]->GetTransform().Position(); }

    Ref<Police> police;
};

TEST_F(PoliceCar, StartsOnceDrivesItsArcAndStopsWithinTwoUnitsOfTheEnd) {
    Police& p = Spawn();
    EXPECT_FALSE(p.m_wayPoints[0]->GetComponent<Renderer>()->Enabled()) << "markers are hidden";
    EXPECT_FALSE(p.m_upLightL->ActiveSelf());
    EXPECT_FALSE(p.m_upLightR->ActiveSelf());
    EXPECT_FALSE(p.m_brakeLight->ActiveSelf());
    RunFor(0.3f);
    ASSERT_TRUE(p.isReady);
    EXPECT_NEAR(glm::distance(CarPos(), p.m_wayPoints[0]->GetTransform().Position()), 0, 1e-3f);
    RunFor(1.0f);
    EXPECT_NEAR(glm::distance(CarPos(), p.m_wayPoints[0]->GetTransform().Position()), 0, 1e-3f)
        << "parked until a crash";

    p.StartCar();
    EXPECT_TRUE(Playing("car_police"));
    Frame();
    p.StartCar(); // before the drive has begun
    RunFor(0.12f);
    ASSERT_TRUE(p.m_isOnTrajectory);
    p.StartCar(); // while driving
    EXPECT_EQ(SoundCopies(), 0u) << "one siren";

    while (!p.isCarStop) {
        Frame();
        ASSERT_LT(Time::TimeSinceStart(), 10.0f);
    }
    // The test comes before the move: it stops where the first tick within 2 units found it,
    // at most one tick's drive (40 × 0.02) inside.
    const float stopDistance = glm::distance(CarPos(), EndPos());
    EXPECT_LT(stopDistance, 2.0f);
    EXPECT_GT(stopDistance, 2.0f - 0.8f - 1e-3f);
    EXPECT_TRUE(Playing("car_finish"));
    EXPECT_TRUE(p.m_brakeLight->ActiveSelf());
    EXPECT_FLOAT_EQ(p.speed, 0);
    RunFor(0.3f);
    EXPECT_NEAR(glm::distance(CarPos(), EndPos()), 0, 1e-3f) << "snapped to the end marker";

    // The roof lights keep flashing after the stop, one at a time, one cycle of them.
    int switches = 0;
    bool left = p.m_upLightL->ActiveSelf();
    for (float t = 0; t < 1.25f; t += App::kHeadlessFrameTime) {
        Frame();
        EXPECT_NE(p.m_upLightL->ActiveSelf(), p.m_upLightR->ActiveSelf());
        if (p.m_upLightL->ActiveSelf() != left) {
            ++switches;
            left = !left;
        }
    }
    EXPECT_EQ(switches, 4) << "every 0.3 s";
}

TEST_F(PoliceCar, ACarPlacedNearItsEndStopsAtOnce) {
    Police& p = Spawn(1.5f);
    RunFor(0.25f);
    EXPECT_TRUE(p.isCarStop) << "the first tick after the placement";
    EXPECT_FALSE(p.m_isOnTrajectory);
    EXPECT_TRUE(p.m_brakeLight->ActiveSelf());
}

} // namespace
