/*
 * Runs stages of the game frame by frame and checks what a LevelPart does in them: the rotation
 * offset towards the target, the shot preview over a ramp, and the start and stop of movers and
 * police. StartAt brings the game to a level and stage and hands back the current part, whose
 * fields the tests read or replace directly. Pointer events are fed in first and frames run after
 * them, so the preview checks come after Frame or RunFor.
 */
#include "game/GameSceneFixture.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/Police.h"

#include "actors/Target.h"
#include "car/Hero.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "game/LineHeight.h"

#include <cmath>

namespace {

class Stage : public GameScene {
protected:
    /// Starts level `level` at stage `stage`, the way a continue does, ready for a press.
    LevelPart& StartAt(int level, int stage) {
        // The level is set before Start so that the scene comes up on it, while the stage index
        // needs the running Game. The part is fetched only after LateContinue, so that it belongs
        // to the stage continued at.
        Stats::Instance().level(level);
        Start();
        Frame();
        Game& game = *Game::Instance();
        if (stage > 0) {
            game.m_levelController->m_index = stage;
            game.LateContinue();
        }
        RunFor(0.4f);
        return *game.m_levelController->CurrentPart();
    }
};

// The expected offset is the target's yaw minus the car's, folded in two steps and divided by 32.
// A difference beyond 180 either way first loses a full turn, then one still below -60 gains 360.
// From 150 to 50 gives -100, which skips the first step and becomes 260.
TEST_F(Stage, RotationOffsetFoldsTheYawDifference) {
    struct Case {
        float carYaw, targetYaw, offset;
    } const cases[] = {
        {20, 340, -40 * 0.03125f}, // 320 becomes -40
        {340, 20, 40 * 0.03125f},  // -320 becomes 40
        {0, 200, 200 * 0.03125f},  // 200 becomes -160 and then 200 again
        {150, 50, 260 * 0.03125f}, // -100 becomes 260
        {10, 40, 30 * 0.03125f},   // within 60 degrees: unchanged
    };
    LevelPart& part = StartAt(1, 0);
    Transform& car = part.m_hero->GetTransform();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.carYaw) + " to " + std::to_string(c.targetYaw));
        const Quat heading = Math::Euler(Vec3(0, c.carYaw, 0));
        car.SetRotation(heading);
        const float r = glm::radians(c.targetYaw);
        part.m_target->GetTransform().SetPosition(car.Position() + Vec3(std::sin(r), 0, std::cos(r)) * 10.0f);
        EXPECT_NEAR(part.GetRotationOffset(), c.offset, 1e-3f);
        // A quaternion and its negative are the same rotation, so a dot product of 1 or -1 means
        // an unchanged heading.
        EXPECT_NEAR(std::abs(glm::dot(car.Rotation(), heading)), 1, 1e-5f) << "the car's heading is restored";
    }
}

// Level 2's second stage has a ramp 2.8 to the right of its centre line, 8.5 along it.
TEST_F(Stage, PreviewHopsOverTheRampAndTheCarIsToldSo) {
    LevelPart& part = StartAt(2, 1);
    ASSERT_EQ(part.m_partIndex, 1);
    const float x0 = static_cast<float>(Screen::Width()) / 2;
    Input::FeedPointer(PointerAction::Down, x0, 480);
    Frame();
    Frame();
    ASSERT_TRUE(part.m_isReady);
    EXPECT_FALSE(part.m_isTramplin) << "the straight arc passes beside the ramp";

    Input::FeedPointer(PointerAction::Move, x0 - 42, 480); // bends the arc's middle 3.5 to the right
    RunFor(1.0f);
    ASSERT_TRUE(part.m_isTramplin);
    const auto& markers = part.m_shotWay;
    const float first = markers[0]->GetTransform().Position().y;
    EXPECT_NEAR(first, 0.5f, 1e-4f) << "a marker on the flat road sits 0.5 above it";
    size_t i = 0;
    // The index carries on through the next two loops, so the markers are checked in order: road,
    // ramp, hop.
    while (i < markers.size() && !markers[i]->m_isOnTrampoline) {
        EXPECT_FALSE(markers[i]->IsHopShown()) << "marker " << i << " is on the road before the ramp";
        ++i;
    }
    ASSERT_LT(i, markers.size());
    const Color road = markers[0]->m_meshRenderer->GetMaterial().GetColor("_TintColor");
    const Color hop = markers[i]->m_meshRenderer->GetMaterial().GetColor("_TintColor");
    EXPECT_EQ(hop.ToHex(), markers[i]->m_hopTint.ToHex()) << "a marker on the ramp takes the hop tint";
    EXPECT_NE(hop.ToHex(), road.ToHex());
    EXPECT_GT(markers[i]->GetTransform().LocalScale().x, markers[0]->GetTransform().LocalScale().x);
    float h0 = 0;
    for (; i < markers.size() && markers[i]->m_isOnTrampoline; ++i) {
        h0 = markers[i]->GetTransform().Position().y;
        EXPECT_NEAR(h0, markers[i]->y + first, 1e-4f)
            << "on the ramp: its surface plus the first marker's height";
        EXPECT_GT(markers[i]->y, 0.2f);
        EXPECT_TRUE(markers[i]->IsHopShown()) << "marker " << i;
    }
    int lifted = 0;
    // Here h0 is the height of the last ramp marker, and k is 2 at the first marker past the ramp.
    // The sine stays positive up to k = 10 (10 / 3.5 is 2.86) and turns just negative at 11
    // (3.143, past pi), so the first hop lifts at most nine markers.
    for (int k = 2; i < markers.size(); ++i, ++k) {
        ASSERT_FALSE(markers[i]->m_isOnTrampoline) << "one ramp only";
        const float lift = std::max(0.0f, (h0 + 2) * std::sin(static_cast<float>(k) / 3.5f));
        EXPECT_NEAR(markers[i]->GetTransform().Position().y, 0.5f + lift, 1e-3f) << "marker " << i;
        EXPECT_EQ(markers[i]->IsHopShown(), lift > 0) << "the hop after the ramp stands out, marker " << i;
        lifted += lift > 0;
    }
    EXPECT_GE(lifted, 5) << "the hop spans several markers";

    Input::FeedPointer(PointerAction::Move, x0, 480); // back to the straight arc beside the ramp
    RunFor(1.0f);
    ASSERT_FALSE(part.m_isTramplin);
    for (size_t k = 0; k < markers.size(); ++k)
        EXPECT_FALSE(markers[k]->IsHopShown()) << "marker " << k << " takes its road look again";
    EXPECT_EQ(markers[0]->m_meshRenderer->GetMaterial().GetColor("_TintColor").ToHex(), road.ToHex());

    Input::FeedPointer(PointerAction::Move, x0 - 42, 480);
    RunFor(1.0f);
    Input::FeedPointer(PointerAction::Up, x0 - 42, 480);
    Frame();
    EXPECT_TRUE(part.m_hero->m_isTramplin) << "the car flies its own jump";
}

TEST_F(Stage, MoversStartAfterTheirDelayStopInTheZoneAndPoliceOnlyWhenThere) {
    LevelPart& part = StartAt(1, 0);
    part.Crash(); // a stage without police ignores it
    SceneObject* o = GetScene().CreateObject("Traffic");
    auto* starting = o->AddComponent<MoveBetweenPoints>();
    starting->m_isWorking = false;
    auto* stopping = o->AddComponent<MoveBetweenPoints>();
    auto* police = GetScene().CreateObject("Police")->AddComponent<Police>();
    part.m_movedObjectStart = {starting};
    part.m_movedObjectStop = {stopping};
    part.m_movedObjectStartDelay = 0.5f;
    part.m_police = police;

    // The delay counts from this call, so the lists and the delay are replaced before it. The
    // checks at 0.4 and 0.6 seconds lie on either side of the 0.5.
    part.ShowPart(true, true);
    RunFor(0.4f);
    EXPECT_FALSE(starting->m_isWorking);
    RunFor(0.2f);
    EXPECT_TRUE(starting->m_isWorking);
    part.StopMovedObjects();
    EXPECT_FALSE(stopping->m_isWorking);
    EXPECT_TRUE(starting->m_isWorking) << "only the listed movers stop";
    part.Crash();
    // No frame runs after Crash, so the check looks for the scheduled call and not for motion.
    EXPECT_TRUE(police->IsInvoking("StartCarMove")) << "the police car starts";
}

} // namespace
