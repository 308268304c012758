/*
 * Spawns cars through the fixture and reads the model that hangs on the car's mount: which one it
 * is, its lights, effects, animator and scale. The car reaches the model through m_carSkin->m_car
 * and plays it through m_animator, so both have to follow a skin change. Effects that need time
 * are sampled while frames run.
 */
#include "car/CarFixture.h"

#include "engine/render/Animator.h"

namespace {

using CarSkins = CarScene;

TEST_F(CarSkins, NewCarWearsTheStoredSkinWithItsEffectsOnAndLightsOff) {
    // Stored before SpawnCar, since the car takes its model from this value while it is being
    // spawned.
    Stats::Instance().Skin(2);
    Hero& car = SpawnCar();
    car.SetReady(false);
    SkinHero& skin = *car.m_carSkin->m_car;
    EXPECT_EQ(skin.GetSceneObject().Name(), "Pickup");
    EXPECT_EQ(skin.GetTransform().Parent(), &car.m_car->GetTransform()) << "on the mount";
    EXPECT_EQ(car.m_animator.Get(), skin.GetComponent<Animator>());
    EXPECT_TRUE(car.m_animator->HasState("car_start") && car.m_animator->HasState("Stop"));
    EXPECT_FALSE(skin.m_stopLight->ActiveSelf());
    EXPECT_FALSE(skin.m_alarmLight->ActiveSelf());
    EXPECT_TRUE(skin.m_particles[0]->ActiveSelf()) << "the car switches its first model's effects on";
    car.SetReady(true);
    EXPECT_TRUE(skin.m_stopLight->ActiveSelf()) << "brake light while aiming";
    car.Shot(0, false, false);
    EXPECT_FALSE(skin.m_stopLight->ActiveSelf()) << "released at the launch";
    EXPECT_TRUE(car.m_animator->IsPlaying("car_start"));
    ASSERT_TRUE(RunUntil([&] { return car.isCarStop; }));
    EXPECT_TRUE(skin.m_stopLight->ActiveSelf());
    EXPECT_TRUE(car.m_animator->IsPlaying("Stop"));
}

TEST_F(CarSkins, ChangingTwiceLeavesOneModelThatKeepsTheOrientation) {
    Hero& car = SpawnCar();
    car.m_car->GetTransform().SetLocalEulerAngles(Vec3(0, 30, 0));
    car.m_carSkin->SetSkin(1);
    car.m_carSkin->SetSkin(2);
    Transform& mount = car.m_car->GetTransform();
    // No frame has run since the two changes, so the replaced models must leave the mount at once
    // and not with a later clean-up.
    ASSERT_EQ(mount.ChildCount(), 1u);
    SkinHero& skin = *car.m_carSkin->m_car;
    EXPECT_EQ(&skin.GetTransform(), mount.GetChild(0));
    EXPECT_EQ(skin.GetSceneObject().Name(), "Pickup");
    // The world angle is read: 30 means the model turned with the mount instead of coming in
    // unrotated.
    EXPECT_NEAR(skin.GetTransform().EulerAngles().y, 30, 1e-3f);
    EXPECT_TRUE(NearVec(skin.GetTransform().LocalPosition(), Vec3(0), 1e-6f));
    EXPECT_EQ(car.m_animator.Get(), skin.GetComponent<Animator>()) << "the car plays the new model";
    EXPECT_FALSE(skin.m_particles[0]->ActiveSelf()) << "a later change keeps the model's own defaults";
    EXPECT_EQ(car.m_carSkin->GetCarColor(), skin.m_carColor);
    Frame();
    EXPECT_EQ(mount.ChildCount(), 1u);
}

TEST_F(CarSkins, ParkingPopStartsAtOnceOnTheLastStageAndLaterOtherwise) {
    struct Case {
        bool isLastPart;
        float delay;
    };
    for (const Case c : {Case{true, 0.0f}, Case{false, 0.6f}}) {
        SCOPED_TRACE(c.isLastPart ? "last stage" : "ordinary stage");
        Hero& car = SpawnCar();
        Transform& model = car.m_carSkin->m_car->GetTransform();
        car.FinishParkingFx(c.isLastPart);
        // popAt stays at -1 if the model does not grow, which fails the delay check in both cases.
        float popAt = -1, peak = 1;
        // 1.5 s covers the later pop in full: 0.6 of delay and 0.4 of movement.
        for (float t = 0; t < 1.5f; t += App::kHeadlessFrameTime) {
            Frame();
            const float s = model.LocalScale().x;
            if (popAt < 0 && s > 1 + 1e-4f) popAt = t;
            peak = std::max(peak, s);
        }
        EXPECT_NEAR(popAt, c.delay, 0.04f);
        EXPECT_NEAR(peak, 1.25f, 0.02f);
        EXPECT_NEAR(model.LocalScale().x, 1, 1e-5f) << "back to size after 0.4 s";
        GetScene().Destroy(&car.GetSceneObject());
        Frame();
    }
}

TEST_F(CarSkins, AlarmTogglesAtOnceThenEveryHalfSecond) {
    Hero& car = SpawnCar();
    SkinHero& skin = *car.m_carSkin->m_car;
    skin.StartAlarm();
    Frame();
    EXPECT_TRUE(skin.m_alarmLight->ActiveSelf()) << "on at once";
    RunFor(0.25f);
    std::vector<bool> seen;
    // The samples fall at about 0.25, 0.75, 1.25 and 1.75 seconds and the toggles at 0, 0.5, 1 and
    // 1.5, so frame rounding does not flip a reading.
    for (int i = 0; i < 4; ++i) {
        seen.push_back(skin.m_alarmLight->ActiveSelf()); // halfway through each half-period
        RunFor(0.5f);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

} // namespace
