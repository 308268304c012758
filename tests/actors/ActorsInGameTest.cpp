#include "game/GameSceneFixture.h"

#include "actors/Coin.h"
#include "actors/MoveBetweenPoints.h"
#include "actors/Police.h"
#include "actors/PropsEffects.h"
#include "car/Hero.h"
#include "effects/HitStop.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/WndGameWin.h"

#include <algorithm>
#include <cmath>

namespace {

class ActorsInGame : public GameScene {
protected:
    LevelController& Level() { return *Game::Instance()->m_levelController; }
    /// A straight shot of the current stage pressed `wait` seconds from now, as a finger would.
    void ShootStraight(float wait) {
        RunFor(wait);
        Input::FeedPointer(PointerAction::Down, 270, 480);
        RunFor(0.05f);
        Input::FeedPointer(PointerAction::Up, 270, 480);
    }
    /// A shot: press, drag sideways to `releaseX`, let go, as the solver plays it.
    void Shoot(float wait, float releaseX) {
        RunFor(wait);
        Input::FeedPointer(PointerAction::Down, 270, 480);
        RunFor(0.04f);
        Input::FeedPointer(PointerAction::Move, releaseX, 480);
        RunFor(0.5f);
        Input::FeedPointer(PointerAction::Up, releaseX, 480);
    }
    /// How deep the corners of the car's solid box reach into the solid box of `wall`, or 0.
    static float DepthInside(const BoxCollider& car, const BoxCollider& wall) {
        const Transform& ct = car.GetTransform();
        const Transform& wt = wall.GetTransform();
        const Vec3 ch = car.Size() * 0.5f, wh = wall.Size() * 0.5f;
        float deepest = 0;
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner(i & 1 ? ch.x : -ch.x, i & 2 ? ch.y : -ch.y, i & 4 ? ch.z : -ch.z);
            const Vec3 p = wt.InverseTransformPoint(ct.TransformPoint(car.Center() + corner)) - wall.Center();
            const Vec3 room = wh - glm::abs(p);
            deepest = std::max(deepest, std::min({room.x, room.y, room.z}));
        }
        return deepest;
    }
    size_t DebrisPieces() {
        size_t n = 0;
        for (Transform* c : Level().GetTransform().Children()) {
            if (c->GetSceneObject().Name() == "Debris" && c->GetSceneObject().ActiveSelf()) ++n;
        }
        return n;
    }
};

// The first level's straight way runs through two coins and past a third; the win pays them.
TEST_F(ActorsInGame, CoinsOnTheWayAreCountedOnceAndPaidByTheWin) {
    Stats::Instance().level(1);
    Start();
    ShootStraight(0.4f);
    RunFor(1.0f);
    std::vector<Coin*> coins = Level().CurrentPart()->GetSceneObject().GetComponentsInChildren<Coin>(true);
    ASSERT_EQ(coins.size(), 3u);
    int used = 0;
    for (Coin* c : coins) {
        if (!c->m_isUsed) {
            EXPECT_TRUE(c->m_coinObject->ActiveSelf());
            continue;
        }
        ++used;
        EXPECT_FALSE(c->m_coinObject->ActiveSelf());
        EXPECT_FALSE(c->m_coinFx->ActiveSelf());
        EXPECT_TRUE(c->m_splashFx->ActiveSelf());
        // Another touch of the car (or a second collider) changes nothing.
        c->OnTriggerEnter(*Level().CurrentPart()->m_hero->GetComponent<Collider>());
    }
    EXPECT_EQ(used, 2) << "the risky coin beside the barrel is left";
    const int perCoin = Game::Instance()->m_coinPerCollect;
    EXPECT_EQ(Level().m_collectedCoins, 2 * perCoin);
    RunFor(1.5f);
    auto* win = GetScene().Find("UI/GameWin")->GetComponent<WndGameWin>();
    ASSERT_TRUE(win->GetSceneObject().ActiveInHierarchy());
    EXPECT_EQ(win->m_totalCoins, Game::Instance()->m_coinPerLevel + 2 * perCoin);
}

// Rush hour: a straight shot into the crossing car crashes both, throws the debris and sends
// the stage's police after the car.
TEST_F(ActorsInGame, ACrashIntoTrafficThrowsDebrisAndStartsThePolice) {
    Stats::Instance().level(4);
    Start();
    RunFor(0.4f);
    LevelPart& stage = *Level().CurrentPart();
    MoveBetweenPoints& cross = *stage.GetSceneObject().GetComponentInChildren<MoveBetweenPoints>();
    Police& police = *stage.m_police->GetSceneObject().GetComponent<Police>();
    ASSERT_FALSE(police.m_isOnTrajectory);
    // Press when the crossing car is about to reach the middle as the player's car gets there.
    while (
        !(cross.m_moveForward && std::abs(cross.m_movedRigidbody->GetTransform().Position().x + 5.5f) < 0.4f))
        Frame();
    ShootStraight(0);
    // The crash holds the game still for a moment of real time; the game's own clock runs 0.8 s.
    RunFor(0.8f + HitStop::Instance()->m_seconds);
    Hero& car = *stage.m_hero;
    ASSERT_TRUE(car.m_isCrashed) << "hit the crossing car";
    EXPECT_TRUE(cross.isCrashed) << "its sensor felt the hit";
    EXPECT_TRUE(cross.m_alarmLight->ActiveSelf());
    EXPECT_FALSE(cross.m_movedRigidbody->IsKinematic());
    EXPECT_TRUE(car.isCollided);
    EXPECT_EQ(DebrisPieces(), 12u);
    EXPECT_TRUE(police.m_isOnTrajectory) << "the crash started the police";
    RunFor(1.0f);
    EXPECT_TRUE(police.isCarStop);
    EXPECT_TRUE(police.m_brakeLight->ActiveSelf());
    EXPECT_TRUE(Game::Instance()->IsGameOver());
}

// A full bend on the first level runs the car into the building on its right. It crashes on the
// building's trigger, tumbles into its solid box and comes to rest against it, not inside it.
TEST_F(ActorsInGame, ACarThatHitsABuildingBouncesOffItsSolidBox) {
    Stats::Instance().level(1);
    Start();
    Shoot(0.4f, 540);
    RunFor(1.0f);
    Hero& car = *Level().CurrentPart()->m_hero;
    ASSERT_TRUE(car.m_isCrashed);
    EXPECT_TRUE(car.isCollided) << "the solid contact ran: debris";
    RunFor(3.0f);
    const BoxCollider* body = nullptr;
    for (BoxCollider* c : car.GetSceneObject().GetComponents<BoxCollider>())
        if (!c->IsTrigger()) body = c;
    ASSERT_NE(body, nullptr);
    int walls = 0;
    for (BoxCollider* c : Level().GetSceneObject().GetComponentsInChildren<BoxCollider>()) {
        if (c->IsTrigger() || !c->GetSceneObject().CompareTag("Building")) continue;
        ++walls;
        EXPECT_LT(DepthInside(*body, *c), 0.25f) << c->GetSceneObject().Name();
    }
    EXPECT_GT(walls, 0);
}

// Cones are light: the car bending right round the barrel on the night crossing, once the truck has
// passed, drives through the cone in its lane and parks; the cone reacts once, is knocked over and
// aside as a body and comes to rest near the parked car.
TEST_F(ActorsInGame, ACarKnocksAConeOverAndDrivesOn) {
    Stats::Instance().level(8);
    Start();
    RunFor(0.1f);
    PropsEffects* cone = nullptr;
    for (PropsEffects* p : Level().CurrentPart()->GetSceneObject().GetComponentsInChildren<PropsEffects>())
        if (p->GetSceneObject().Name().starts_with("Cone")) cone = p;
    ASSERT_NE(cone, nullptr);
    const Vec3 standing = cone->GetTransform().Position();
    // Press as the truck heads back across the far half of the road: the right lane stays clear.
    MoveBetweenPoints& cross =
        *Level().CurrentPart()->GetSceneObject().GetComponentInChildren<MoveBetweenPoints>();
    while (cross.m_moveForward || cross.m_movedRigidbody->GetTransform().Position().x > 0)
        Frame();
    Shoot(0, 230);
    RunFor(1.5f);
    EXPECT_TRUE(cone->isWorked);
    EXPECT_EQ(cone->GetSceneObject().Tag(), "NoCollide");
    EXPECT_GT(glm::distance(cone->GetTransform().Position(), standing), 0.5f) << "pushed away";
    RunFor(3.0f);
    Rigidbody& body = *cone->GetComponent<Rigidbody>();
    EXPECT_LT(glm::length(body.Velocity()), 0.5f) << "its drag brings it to rest";
    const float upright = glm::dot(cone->GetTransform().Up(), Vec3(0, 1, 0));
    EXPECT_LT(upright, std::cos(glm::radians(45.0f))) << "lies tipped over, not standing on its base";
    const Vec3 parked = Level().m_levelParts[0]->GetCarPosition();
    EXPECT_LT(glm::distance(cone->GetTransform().Position(), parked), 20.0f) << "not shot off down the road";
    EXPECT_FALSE(Level().CurrentPart()->IsCarCrashed());
    EXPECT_EQ(Level().m_index, 1) << "parked: the next stage is up";
}

} // namespace
