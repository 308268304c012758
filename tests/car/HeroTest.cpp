/*
 * Runs the car from Shot to rest in simulated frames and checks drift, lean, slide, ramp hop and
 * finish turn. A shot first waits as a pending StartCarMove, then m_isOnTrajectory holds during
 * the drive. On an ordinary stage m_isStoped comes first, as the car straightens near the finish,
 * and isCarStop follows when the run ends; the car then slides onto the finish point and turns
 * later through RotateHeroOnFinish. The tests poll these flags after each step, so measured times
 * and distances carry tolerances of about a tick or a frame.
 */
#include "car/CarFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Animator.h"
#include "engine/render/TrailRenderer.h"

#include <cmath>

namespace {

class CarDrive : public CarScene {
protected:
    /// Shoots and runs until the stop, noting the distance at which the straightening began.
    void DriveToStop(float shotAngle, bool isLastPart = false) {
        Hero& car = *m_hero;
        car.Shot(shotAngle, isLastPart, false);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(RunUntil([&] {
            if (car.m_isStoped && m_straightenedAt < 0)
                m_straightenedAt = glm::distance(car.GetTransform().Position(), m_finish->Position());
            return car.isCarStop;
        })) << "the car reached its finish point";
    }
    /// Seconds from now until the car rests on p.
    float SlideTime(const Vec3& p) {
        float t = 0;
        // Gives up after 2 s, so a car that never arrives fails the caller's comparison instead of
        // hanging the test.
        while (glm::distance(m_hero->GetTransform().Position(), p) > 1e-3f && t < 2) {
            Frame();
            t += App::kHeadlessFrameTime;
        }
        return t;
    }
    // Negative means not noted yet. Only the first distance is kept, so a test that drives several
    // times must set it back to -1.
    float m_straightenedAt = -1;
};

TEST_F(CarDrive, BendSharperThanFifteenHundredthsDriftsAndSlidesLonger) {
    struct Case {
        const char* name;
        float angle;
        bool leftTrail, rightTrail, drifts;
        float straightenAt, slide;
    };
    // The limit is strict: 0.15 itself stays gentle and 0.151 drifts. A drift starts to straighten
    // at 10 units from the finish instead of 6 and slides for 0.4 s instead of 0.2 s. A positive
    // aim bends to the left.
    const Case cases[] = {
        {"0.15 exactly is gentle", 0.15f, false, false, false, 6, 0.2f},
        {"just past 0.15 to the left", 0.151f, true, false, true, 10, 0.4f},
        {"half to the right", -0.5f, false, true, true, 10, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_straightenedAt = -1;
        // The middle marker bulges to the side of the bend, as the stage's aiming leaves it.
        Hero& car = SpawnCar(Vec3(c.angle > 0 ? -4 : 4, 0, 0));
        car.Shot(c.angle, false, false);
        RunFor(0.45f); // launched, trails switched at 0.2 s after the drive began
        EXPECT_EQ(car.m_turnTrailsL->ActiveSelf(), c.leftTrail);
        EXPECT_EQ(car.m_turnTrailsR->ActiveSelf(), c.rightTrail);
        EXPECT_EQ(car.m_driftParticles->ActiveSelf(), c.drifts) << "drift smoke 0.1 s into the drive";
        const float yaw = car.m_car->GetTransform().LocalEulerAngles().y;
        if (!c.drifts) {
            // Folds an angle in 0 to 360 around zero, so that 359.9 counts as -0.1 and not as a
            // large yaw.
            EXPECT_NEAR(std::fmod(yaw + 180, 360) - 180, 0, 1e-3f);
        }
        if (c.angle < 0 && c.drifts) {
            // Angles are read in the range 0 to 360, so a value above 180 is a negative yaw.
            EXPECT_GT(yaw, 180) << "the model yaws against a right-hand bend";
        }
        if (c.rightTrail) {
            // For an aim of -0.5 the factor is 3 * 0.5 = 1.5, which turns the key's alpha of 0.25
            // into 0.375.
            auto* trail = car.m_turnTrailsR->GetComponent<TrailRenderer>();
            EXPECT_NEAR(trail->ColorGradient().AlphaKeys()[1].alpha, 0.25f * 1.5f, 1e-5f)
                << "alpha key scaled by 3|a|";
        }

        ASSERT_TRUE(RunUntil([&] {
            if (car.m_isStoped && m_straightenedAt < 0)
                m_straightenedAt = glm::distance(car.GetTransform().Position(), m_finish->Position());
            return car.isCarStop;
        }));
        // Seen after the tick that moved the car on by 0.8 units past the check.
        EXPECT_LE(m_straightenedAt, c.straightenAt - 0.8f + 1e-3f);
        // Together the two limits allow one tick of travel: with a threshold of 10 the noted
        // distance lies between 8.4 and 9.2, with 6 between 4.4 and 5.2.
        EXPECT_GT(m_straightenedAt, c.straightenAt - 2 * 0.8f) << "within one tick of the threshold";
        // The slide is counted in whole frames, so the tolerance is about two frames at 60 a
        // second.
        EXPECT_NEAR(SlideTime(m_finish->Position()), c.slide, 0.035f);
        EXPECT_TRUE(car.IsInvoking("RotateHeroOnFinish"));
        GetScene().Destroy(&car.GetSceneObject());
        Frame();
    }
}

TEST_F(CarDrive, LastStageSettlesLowerWithoutTheFinishTurn) {
    Hero& car = SpawnCar(Vec3(-3, 0, 0));
    // Turned well away from the car's heading, so that a finish turn would show in the last check.
    m_finish->SetRotation(Math::Euler(0, 90, 0));
    car.Shot(0.5f, true, false);
    ASSERT_TRUE(RunUntil([&] {
        float d = glm::distance(car.GetTransform().Position(), m_finish->Position());
        // Ordinary stages straighten at 10 or 6 units, so a car still unstraightened down to 2
        // units shows that the distance rule is off here.
        if (!car.isCarStop && d > 2) {
            EXPECT_FALSE(car.m_isStoped) << "no straightening by distance at " << d;
        }
        return car.isCarStop;
    }));
    EXPECT_TRUE(car.m_isStoped) << "the stop itself levels the body";
    EXPECT_FALSE(car.IsInvoking("RotateHeroOnFinish"));
    EXPECT_NEAR(SlideTime(m_finish->Position() - Vec3(0, 0.4f, 0)), 0.4f, 0.035f);
    // Long enough for the turn of an ordinary stage, which is over about 2.1 s after the stop.
    RunFor(2.0f);
    EXPECT_NEAR(car.GetTransform().Position().y, -0.4f, 1e-4f);
    EXPECT_NEAR(car.GetTransform().EulerAngles().x, 0, 1e-2f);
    EXPECT_GT(std::fabs(car.GetTransform().EulerAngles().y - 90), 5) << "no turn to the finish heading";
}

TEST_F(CarDrive, OrdinaryStageTurnsToTheFinishHeadingAfterTheStop) {
    Hero& car = SpawnCar();
    m_finish->SetRotation(Math::Euler(0, 90, 0));
    // The helper drives m_hero, so the car must be spawned before this call.
    DriveToStop(0.0f);
    // The turn is still pending 1.4 s after the stop and has reached the heading by 2.1 s.
    RunFor(1.4f);
    EXPECT_TRUE(car.IsInvoking("RotateHeroOnFinish"));
    RunFor(0.7f);
    EXPECT_NEAR(car.GetTransform().EulerAngles().y, 90, 0.5f);
}

TEST_F(CarDrive, SecondShotIsIgnoredWhileDrivingAndAfterTheStop) {
    Hero& car = SpawnCar();
    car.Shot(0.1f, false, false);
    RunFor(0.2f);
    ASSERT_TRUE(car.m_isOnTrajectory);
    // All three arguments differ from the first shot, so a value that slipped through would show
    // in the stored aim or the last-part flag.
    car.Shot(0.9f, true, true);
    EXPECT_FLOAT_EQ(car.m_shotAngleFactor, 0.1f);
    EXPECT_FALSE(car.m_isLastPart);
    EXPECT_FALSE(car.IsInvoking("StartCarMove"));
    ASSERT_TRUE(RunUntil([&] { return car.isCarStop; }));
    car.Shot(0.9f, false, false);
    EXPECT_FLOAT_EQ(car.m_shotAngleFactor, 0.1f);
    EXPECT_FALSE(car.IsInvoking("StartCarMove"));
    EXPECT_EQ(car.speed, 0);
}

TEST_F(CarDrive, RampHopLiftsAndTipsTheNoseThenASecondRampEndsAtOnce) {
    Hero& car = SpawnCar();
    car.Shot(0, false, true);
    RunFor(0.2f);
    // Drops the pulses recorded so far, so the counts below belong to the ramps alone.
    Haptics::ClearLog();
    SceneObject* ramp = GetScene().CreateObject("Ramp", &m_level->GetTransform());
    ramp->SetTag("Tramplin");
    auto* rampCollider = ramp->AddComponent<BoxCollider>();
    rampCollider->SetTrigger(true);
    car.OnTriggerEnter(*rampCollider);
    EXPECT_TRUE(car.isjump);
    EXPECT_TRUE(Playing("car_jump"));
    EXPECT_FALSE(car.m_isCrashed) << "a ramp is no obstacle";

    float top = 0;
    bool noseUp = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            top = std::max(top, car.GetTransform().Position().y);
            // 330 is -30 degrees in the 0 to 360 range. The angle is reached for part of the hop
            // only, so the flag remembers it once seen.
            noseUp = noseUp || std::fabs(car.GetTransform().EulerAngles().x - 330) < 1e-2f;
            return !car.isjump;
        },
        1.0f));
    EXPECT_NEAR(top, 4, 0.05f) << "4 units above the height at the shot";
    EXPECT_TRUE(noseUp);
    EXPECT_NEAR(car.jumpTimer, 0.36f, 0.011f);
    EXPECT_EQ(Haptics::RecentPulses().size(), 1u);
    EXPECT_NEAR(car.GetTransform().EulerAngles().x, 0, 1e-2f);

    RunFor(0.1f); // past the haptic pacing
    car.OnTriggerEnter(*rampCollider);
    // The result is not checked here because the next line tests the same condition. 0.05 s covers
    // at least one physics tick.
    RunUntil([&] { return !car.isjump; }, 0.05f); // the next physics tick
    EXPECT_FALSE(car.isjump) << "the second hop ends in its first tick";
    // Even the hop that ends at once gives its own pulse.
    EXPECT_EQ(Haptics::RecentPulses().size(), 2u);
}

TEST_F(CarDrive, LeanPeaksAtTheMiddleOfTheRun) {
    Hero& car = SpawnCar(Vec3(-3, 0, 0));
    car.Shot(0.5f, false, false);
    float peak = 0;
    ASSERT_TRUE(RunUntil([&] {
        float z = car.m_car->GetTransform().LocalEulerAngles().z;
        // Angles run from 0 to 360, so a lean slightly to the other side would read close to 360
        // and fail the peak check as well.
        peak = std::max(peak, z);
        return car.isCarStop;
    }));
    EXPECT_NEAR(peak, 40 * 0.5f, 0.6f) << "lean 40 at the middle times the aim";
}

TEST_F(CarDrive, CoincidentStartAndEndLeaveTheCarUpright) {
    Hero& car = SpawnCar();
    // Replaces the start and end that SpawnCar set, and must come before the shot. With no
    // distance between them there is no share of the run to work out a lean from, and a NaN would
    // fail the comparison below.
    car.SetCarMovePos(Vec3(0), Vec3(0));
    car.Shot(0.5f, false, false);
    RunFor(0.3f);
    const Vec3 e = car.m_car->GetTransform().LocalEulerAngles();
    EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3f) << "no run to lean along";
}

} // namespace
