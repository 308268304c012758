#include "game/GameSceneFixture.h"

#include "actors/Coin.h"
#include "actors/MoveBetweenPoints.h"
#include "actors/Police.h"
#include "car/Hero.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/wndGameWin.h"

#include <algorithm>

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
    auto* win = GetScene().Find("UI/GameWin")->GetComponent<wndGameWin>();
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
        !(cross.m_moveForward && std::abs(cross.m_movedRigidbogy->GetTransform().Position().x + 5.5f) < 0.4f))
        Frame();
    ShootStraight(0);
    RunFor(0.8f);
    Hero& car = *stage.m_hero;
    ASSERT_TRUE(car.m_isCrashed) << "hit the crossing car";
    EXPECT_TRUE(cross.isCrashed) << "its sensor felt the hit";
    EXPECT_TRUE(cross.m_alarmLight->ActiveSelf());
    EXPECT_FALSE(cross.m_movedRigidbogy->IsKinematic());
    EXPECT_TRUE(car.isColiided);
    EXPECT_EQ(DebrisPieces(), 12u);
    EXPECT_TRUE(police.m_isOnTrajectory) << "the crash started the police";
    RunFor(1.0f);
    EXPECT_TRUE(police.isCarStop);
    EXPECT_TRUE(police.m_brakeLight->ActiveSelf());
    EXPECT_TRUE(Game::Instance()->IsGamover());
}

} // namespace
