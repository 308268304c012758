/*
 * Runs the night level and checks what a stage's Target shows when the stage ends: the waiting
 * group boarding, the parking signs and ring, the drop-off at the last stage and the passengers
 * thrown out by a crash. Each test gets its target through TargetOf, which shows that stage and
 * runs a frame. It then calls FinishParkingFx, GameoverParkingFx or Crash directly, without
 * driving a car there. Effects are sampled at chosen times, while the crash results are read at
 * once. The haptics log is shared, so tests that count pulses clear it first.
 */
#include "game/GameSceneFixture.h"

#include "actors/Character.h"
#include "actors/Target.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

namespace {

// Compares axis by axis, so a failure tells which component is off.
void ExpectNear(const Vec3& got, const Vec3& want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

/// The night level: four stages, three drop-off figures at its last target.
class Passengers : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        // The level number has to be set before Start, which brings the game up on that level.
        Stats::Instance().level(3);
        Start();
        RunFor(0.3f);
    }
    // Looked up afresh on each call, because the crash test rebuilds the whole game between its
    // cases.
    LevelController& Level() { return *Game::Instance()->m_levelController; }
    // Stages count from 0, so 3 is the last of the four. The index is not checked here.
    Target& TargetOf(int stage) {
        LevelPart& part = *Level().m_levelParts[static_cast<size_t>(stage)];
        part.ShowPart(true, true);
        Frame(); // a target shown for the first time sets itself up before its first tick
        return *part.m_target;
    }
    static Color Tint(SceneObject& holder) {
        return holder.GetComponent<Renderer>()->SharedMaterial()->GetColor("_TintColor");
    }
    // A variant outside the list passes only if every object is hidden, and an empty list passes
    // for any variant.
    static bool ShowsOnly(Character& c, int variant) {
        for (size_t i = 0; i < c.m_objects.size(); ++i) {
            if (c.m_objects[i]->ActiveSelf() != (static_cast<int>(i) == variant)) return false;
        }
        return true;
    }
};

TEST_F(Passengers, WaitingGroupBoardsInAnArcAndVanishes) {
    Target& target = TargetOf(0);
    ASSERT_TRUE(target.m_people->ActiveSelf()) << "a stage that is not the last has a waiting group";
    Character& group = *target.m_people->GetComponent<Character>();
    EXPECT_EQ(target.GetCharIndex(), group.m_indexRandom);
    EXPECT_TRUE(ShowsOnly(group, group.m_indexRandom));
    const Vec3 start = target.m_people->GetTransform().Position();
    Haptics::ClearLog();

    target.FinishParkingFx({});
    EXPECT_EQ(target.m_people->GetComponent<Animator>()->CurrentState(), "jump_to_car");
    // The peak is tracked frame by frame because the top of the arc falls inside the loop. A frame
    // may not land exactly on it, hence the tolerance of 0.05.
    float peak = start.y;
    for (float t = 0; t < 0.6f; t += App::kHeadlessFrameTime) {
        Frame();
        peak = std::max(peak, target.m_people->GetTransform().Position().y);
    }
    EXPECT_NEAR(peak, start.y + 2, 0.05f) << "the sine reaches the full jump height";
    EXPECT_TRUE(target.m_people->ActiveSelf());
    EXPECT_TRUE(Haptics::RecentPulses().empty());
    // This brings the total to about 0.8 s, past the 0.7 s at which the group vanishes and the
    // single pulse fires.
    RunFor(0.2f);
    EXPECT_FALSE(target.m_people->ActiveSelf()) << "gone after 0.7 s";
    ASSERT_EQ(Haptics::RecentPulses().size(), 1u);
    EXPECT_EQ(Haptics::RecentPulses()[0].strength, HapticStrength::Light);
}

TEST_F(Passengers, GoodParkingSwellsAndFadesTheSignsOnTheirOwnTimes) {
    Target& target = TargetOf(0);
    // Fetched before the effects start, since TargetOf runs a frame. Its colour, checked at the
    // end, shows that the fade does not reach another stage's material.
    Target& other = TargetOf(1);
    const Vec3 s = target.m_sign1->GetTransform().LocalScale();
    target.m_sign2->GetTransform().SetLocalScale(Vec3(0.3f)); // the second sign grows to the first's size
    const Color c = Tint(*target.m_sign1Mat);
    const Vec3 ring = target.m_signRing->GetTransform().LocalScale();
    EXPECT_FALSE(target.m_signRing->ActiveSelf());

    // The shipped ring is a sprite, so the opacity effect reaches it.
    const SpriteRenderer* ringSprite = target.m_signRing->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(ringSprite);

    target.FinishParkingFx({});
    EXPECT_TRUE(target.m_signRing->ActiveSelf());
    RunFor(0.3f);
    EXPECT_GT(Tint(*target.m_sign1Mat).a, 0.0f);
    EXPECT_LT(Tint(*target.m_sign1Mat).a, c.a);
    EXPECT_GT(ringSprite->GetColor().a, 0.05f);
    EXPECT_LT(ringSprite->GetColor().a, 0.95f);
    RunFor(0.35f); // 0.65 s: the fades and the ring are done, the signs still grow
    EXPECT_NEAR(Tint(*target.m_sign1Mat).a, 0, 1e-4f);
    EXPECT_NEAR(Tint(*target.m_sign2Mat).r, c.r, 1e-4f) << "the second sign fades from the first's colour";
    EXPECT_NEAR(Tint(*target.m_sign2Mat).a, 0, 1e-4f);
    ExpectNear(target.m_signRing->GetTransform().LocalScale(), ring * 2.5f);
    EXPECT_NEAR(ringSprite->GetColor().a, 0, 1e-4f);
    EXPECT_LT(target.m_sign1->GetTransform().LocalScale().x, 2 * s.x - 1e-3f);
    // About 1.05 s in total, when the signs have finished growing too.
    RunFor(0.4f);
    // Signs double in x and z and keep their height, while the ring grew by 2.5 on all axes. The
    // second sign started at 0.3 on each axis, so its height is taken from the first sign as well.
    ExpectNear(target.m_sign1->GetTransform().LocalScale(), Vec3(2 * s.x, s.y, 2 * s.z));
    ExpectNear(target.m_sign2->GetTransform().LocalScale(), Vec3(2 * s.x, s.y, 2 * s.z));
    EXPECT_NEAR(Tint(*other.m_sign1Mat).a, c.a, 1e-4f) << "another stage's sign keeps its colour";
}

TEST_F(Passengers, CrashAftermathFlattensTheSignsAndLeavesTheRing) {
    Target& target = TargetOf(0);
    const Vec3 s = target.m_sign1->GetTransform().LocalScale();
    target.GameoverParkingFx();
    RunFor(1.05f);
    ExpectNear(target.m_sign1->GetTransform().LocalScale(), Vec3(0, s.y, 0));
    ExpectNear(target.m_sign2->GetTransform().LocalScale(), Vec3(0, s.y, 0));
    EXPECT_FALSE(target.m_signRing->ActiveSelf());
}

TEST_F(Passengers, LastStageDropsTheCollectedPassengersAtTheirSpots) {
    Target& target = TargetOf(3);
    ASSERT_TRUE(target.m_isLast);
    EXPECT_FALSE(target.m_people->ActiveSelf()) << "nobody waits at the last target";
    // No entry equals its own index, so showing variant i at spot i instead of collected[i] would
    // fail for all three figures.
    const std::vector<int> collected = {2, 0, 1};
    // Saved before the call, because FinishParkingFx moves the figures into the car and they then
    // jump back to these spots.
    std::vector<Vec3> spots;
    for (auto& e : target.m_exitPoints)
        spots.push_back(e->GetTransform().Position());
    Haptics::ClearLog();

    target.FinishParkingFx(collected);
    // One pulse serves all three figures and comes at once, unlike boarding, where it comes at the
    // end.
    EXPECT_EQ(Haptics::RecentPulses().size(), 1u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        SceneObject& figure = *target.m_exitPoints[i];
        EXPECT_TRUE(figure.ActiveSelf());
        EXPECT_EQ(figure.GetComponent<Animator>()->CurrentState(), "jump_to_car");
        EXPECT_LT(figure.GetTransform().Position().y, target.GetTransform().Position().y)
            << "starts inside the car";
    }
    RunFor(0.8f);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        SceneObject& figure = *target.m_exitPoints[i];
        EXPECT_TRUE(ShowsOnly(*figure.GetComponent<Character>(), collected[i]))
            << "the passenger picked up there";
        EXPECT_EQ(figure.GetComponent<Animator>()->CurrentState(), "idle");
        const Vec3 p = figure.GetTransform().Position();
        EXPECT_NEAR(p.x, spots[i].x, 1e-3f);
        EXPECT_NEAR(p.z, spots[i].z, 1e-3f);
    }
}

TEST_F(Passengers, CrashThrowsTheCollectedPassengersOutInARow) {
    struct Case {
        int partIndex;
        std::vector<float> offsets; ///< along x beside the car, mirrored on z
    } const cases[] = {{0, {}}, {3, {-0.4f, 0.4f, 0.4f}}};
    // With part index 0 nobody is thrown, although three passengers are passed in. With index 3
    // and the car at (4, 0, 50), the first lands at x 3.6, z 50.4 and the other two at x 4.4, z
    // 49.6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partIndex);
        Target& target = TargetOf(3);
        const Vec3 car(4, 0, 50), heading(0, 0, 1);
        target.Crash(car, c.partIndex, {0, 1, 2}, heading);
        for (size_t i = 0; i < target.m_exitPoints.size(); ++i) {
            SCOPED_TRACE(i);
            SceneObject& figure = *target.m_exitPoints[i];
            const bool thrown = i < c.offsets.size();
            EXPECT_EQ(figure.ActiveSelf(), thrown);
            if (!thrown) continue;
            Character& ch = *figure.GetComponent<Character>();
            EXPECT_TRUE(ch.m_isRagdoll);
            EXPECT_TRUE(ShowsOnly(ch, static_cast<int>(i)));
            EXPECT_EQ(figure.GetComponent<Animator>(), nullptr) << "the pose is left to physics";
            Rigidbody& body = *figure.GetComponent<Rigidbody>();
            EXPECT_FALSE(body.IsKinematic());
            EXPECT_TRUE(body.UseGravity());
            // Takes away the common part of the throw, 8 along the heading and 0.1 up, leaving
            // each figure's own spread. With this heading, z speed lies between 7 and 9 and y
            // speed between -0.3 and 0.5.
            const Vec3 spread = body.Velocity() - heading * 8.0f - Vec3(0, 0.1f, 0);
            EXPECT_LE(std::abs(spread.x), 1.0f + 1e-4f);
            EXPECT_LE(std::abs(spread.y), 0.4f + 1e-4f);
            EXPECT_LE(std::abs(spread.z), 1.0f + 1e-4f);
            // No frame has run since Crash, so physics has not yet moved the figure from where it
            // was placed.
            const Vec3 p = figure.GetTransform().Position();
            EXPECT_NEAR(p.x, car.x + c.offsets[i], 1e-3f);
            EXPECT_NEAR(p.z, car.z - c.offsets[i], 1e-3f);
            ch.RagdollEnable(false);
            EXPECT_TRUE(ch.m_isRagdoll) << "a ragdoll stays one";
        }
        // Ragdolls cannot be turned back, so the next case needs a new game. The target reference
        // is dead after this, and the loop fetches a new one. SetUp also follows the last case,
        // leaving a scene for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

} // namespace
