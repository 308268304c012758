#include "actors/ActorFixture.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/MoveBetweenStart.h"
#include "actors/MoverCue.h"
#include "engine/input/Input.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

namespace {

/// The shipped sedan driven by a route follower, as the level tool builds traffic.
class MoverCues : public ActorScene {
protected:
    void SetUp() override {
        ActorScene::SetUp();
        SceneObject* root = Make("Traffic");
        SceneObject* car = Load("prefabs/actors/car_sedan_blue.json", {0, 0, 0});
        ASSERT_NE(car, nullptr);
        car->GetTransform().SetParent(&root->GetTransform());
        m_mover = root->AddComponent<MoveBetweenPoints>();
        m_mover->m_movedRigidbody = car->GetComponent<Rigidbody>();
        m_mover->m_movePoints = {Make("0", {0, 0, 0}, root), Make("1", {20, 0, 0}, root)};
        m_mover->LoopMode = MoveBetweenPoints::Loop::PingPong;
        m_mover->m_isWorking = false; // held from the start, as a start zone holds its cars
        m_cue = car->GetComponent<MoverCue>();
        ASSERT_NE(m_cue, nullptr) << "traffic cars carry the cue";
        ASSERT_TRUE(m_cue->m_cue);
        Frame();
    }
    /// How many frames of the next `seconds` show the indicators, and how many do not.
    std::pair<int, int> Watch(float seconds) {
        int on = 0, off = 0;
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            Frame();
            (m_cue->m_cue->ActiveSelf() ? on : off)++;
        }
        return {on, off};
    }
    MoveBetweenPoints* m_mover = nullptr;
    MoverCue* m_cue = nullptr;
};

TEST_F(MoverCues, IndicatorsBlinkUntilTheCarSetsOff) {
    auto [on, off] = Watch(1.4f);
    EXPECT_GT(on, 20) << "held: the indicators light";
    EXPECT_GT(off, 20) << "and go out again: a blink, not a lamp";

    m_mover->m_isWorking = true;
    std::tie(on, off) = Watch(0.5f);
    EXPECT_EQ(on, 0) << "switched on: the cue stops at once";

    // Stopped again later (a step route between steps, a stage's stop list): it has pulled away.
    m_mover->m_isWorking = false;
    std::tie(on, off) = Watch(1.4f);
    EXPECT_EQ(on, 0);
}

// A shuttle blinks in the last moments before it turns back, at either end of its route; a route
// of another kind (a lap) does not.
TEST_F(MoverCues, AShuttleBlinksBeforeItTurnsBack) {
    m_mover->m_moveTime = 2;
    m_mover->SetTime(1);
    m_mover->m_isWorking = true;
    auto [on, off] = Watch(2.0f - m_cue->m_turnLead - 0.1f);
    EXPECT_EQ(on, 0) << "mid-way: nothing";
    std::tie(on, off) = Watch(m_cue->m_turnLead + 0.2f);
    EXPECT_GT(on, 5) << "about to come back";
    std::tie(on, off) = Watch(1.0f);
    EXPECT_EQ(on, 0) << "on its way back, far from the other end";
    std::tie(on, off) = Watch(1.0f);
    EXPECT_GT(on, 5) << "and before the turn at the start of the route";

    m_mover->LoopMode = MoveBetweenPoints::Loop::Circle;
    std::tie(on, off) = Watch(4.0f);
    EXPECT_EQ(on, 0);
}

TEST_F(MoverCues, ACarCrashedWhileHeldShowsNoCue) {
    m_mover->Crash();
    auto [on, off] = Watch(1.4f);
    EXPECT_EQ(on, 0) << "a crashed car is not about to pull away";
}

TEST_F(MoverCues, ACarWithoutARouteShowsNoCue) {
    SceneObject* parked = Load("prefabs/actors/car_taxi.json", {0, 0, 30});
    ASSERT_NE(parked, nullptr);
    Frame();
    auto* cue = parked->GetComponent<MoverCue>();
    ASSERT_NE(cue, nullptr);
    for (int f = 0; f < 60; ++f) {
        Frame();
        ASSERT_FALSE(cue->m_cue->ActiveSelf());
    }
}

using MoverCueInGame = GameScene;

// The shipped level whose second stage holds a car back until the player's car reaches a start
// zone, resumed at that stage as a continue does: the held car blinks, and stops blinking once the
// player's straight shot drives into the zone.
TEST_F(MoverCueInGame, HeldCarBlinksUntilThePlayerReachesItsStartZone) {
    Stats::Instance().level(16);
    Start();
    RunFor(0.5f);
    LevelController& level = *Game::Instance()->m_levelController;
    int stage = -1;
    for (int i = 0; i < level.GetLevelParts() && stage < 0; ++i) {
        if (level.m_levelParts[static_cast<size_t>(i)]
                ->GetSceneObject()
                .GetComponentInChildren<MoveBetweenStart>(true))
            stage = i;
    }
    ASSERT_GE(stage, 1) << "level 16 has a start zone after its first stage";
    level.m_index = stage;
    Game::Instance()->Continue();
    RunFor(1.0f);
    LevelController& resumed = *Game::Instance()->m_levelController;
    ASSERT_EQ(resumed.m_index, stage);
    auto* zone = resumed.CurrentPart()->GetSceneObject().GetComponentInChildren<MoveBetweenStart>();
    ASSERT_NE(zone, nullptr);
    ASSERT_FALSE(zone->m_moveScript.empty());
    MoveBetweenPoints& held = *zone->m_moveScript[0];
    MoverCue* cue = held.GetSceneObject().GetComponentInChildren<MoverCue>();
    ASSERT_NE(cue, nullptr);
    ASSERT_FALSE(held.m_isWorking);

    int lit = 0;
    for (int f = 0; f < 90; ++f) {
        RunFor(1.0f / 60);
        lit += cue->m_cue->ActiveSelf() ? 1 : 0;
    }
    EXPECT_GT(lit, 10) << "waiting, the car blinks";
    EXPECT_LT(lit, 80);

    const Vec3 waitedAt = held.m_movedRigidbody->GetTransform().Position();
    const float t = Time::TimeSinceStart();
    m_data.Write("shot.txt",
                 std::to_string(t + 0.2f) + " down 270 480\n" + std::to_string(t + 0.5f) + " up 270 480\n");
    std::string error;
    ASSERT_TRUE(Input::StartReplay((m_data.Path() / "shot.txt").string(), error)) << error;
    RunFor(2.0f);
    EXPECT_GT(glm::length(held.m_movedRigidbody->GetTransform().Position() - waitedAt), 1.0f)
        << "the zone set the car off";
    for (int f = 0; f < 30; ++f) {
        RunFor(1.0f / 60);
        EXPECT_FALSE(cue->m_cue->ActiveSelf());
    }
}

} // namespace
