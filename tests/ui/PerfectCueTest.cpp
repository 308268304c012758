#include "game/GameSceneFixture.h"

#include "game/AimBand.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/PerfectCue.h"

namespace {

constexpr float kPressX = 270, kPressY = 480;

class PerfectPark : public GameScene {
protected:
    /// Level 1, pressed and held at a drag of `drag` pixels until the arc stands still.
    AimBand* AimAt(float drag) {
        Stats::Instance().level(1);
        Start();
        RunFor(0.6f);
        Input::FeedPointer(PointerAction::Down, kPressX, kPressY);
        Frame();
        Input::FeedPointer(PointerAction::Move, kPressX + drag, kPressY);
        for (int i = 0; i < 20; ++i)
            Frame();
        return Game::Instance()->m_levelController->CurrentPart()->GetComponent<AimBand>();
    }
    /// Lets go where the finger is and waits past the parking check.
    void Release(float drag) {
        Input::FeedPointer(PointerAction::Up, kPressX + drag, kPressY);
        RunFor(1.35f);
    }
    /// Rings on the road now: they are made in the level, so they leave with it.
    static int Rings() {
        int n = 0;
        for (const Transform* c : Game::Instance()->m_levelController->GetTransform().Children())
            n += c->GetSceneObject().Name() == "PerfectRing" && c->GetSceneObject().ActiveInHierarchy() ? 1
                                                                                                        : 0;
        return n;
    }
};

// The straight shot of level 1 has room on both sides: it parks with "PERFECT!" and rings
// bursting from the target, which go again.
TEST_F(PerfectPark, ACentredShotShowsTheCue) {
    AimBand* band = AimAt(0);
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(band->IsShown());
    ASSERT_FALSE(band->IsBlocked());
    Release(0);
    ASSERT_NE(PerfectCue::Instance(), nullptr);
    EXPECT_TRUE(band->HadRoomToSpare());
    EXPECT_TRUE(PerfectCue::Instance()->IsShown());
    EXPECT_EQ(Rings(), 2);
    RunFor(1.5f);
    EXPECT_FALSE(PerfectCue::Instance()->IsShown());
    EXPECT_EQ(Rings(), 0);
}

// A shot that only just gets through parks as well, without the cue.
TEST_F(PerfectPark, AShotAtTheEdgeParksWithoutIt) {
    AimBand* band = AimAt(0);
    ASSERT_NE(band, nullptr);
    // Out to the first drag that would crash, then back inside by less than the room asked for.
    const float spare = band->m_roomToSpare * static_cast<float>(Screen::Width());
    float edge = 0;
    for (float drag = 0; drag < 120 && !band->IsBlocked(); drag += 1) {
        Input::FeedPointer(PointerAction::Move, kPressX + drag, kPressY);
        for (int i = 0; i < 12; ++i)
            Frame();
        edge = drag;
    }
    ASSERT_TRUE(band->IsBlocked()) << "level 1 blocks a wide bend";
    const float drag = edge - spare * 0.5f;
    Input::FeedPointer(PointerAction::Move, kPressX + drag, kPressY);
    for (int i = 0; i < 20; ++i)
        Frame();
    ASSERT_FALSE(band->IsBlocked());
    Release(drag);
    EXPECT_FALSE(band->HadRoomToSpare());
    EXPECT_FALSE(PerfectCue::Instance()->IsShown());
    EXPECT_EQ(Rings(), 0);
    RunFor(0.6f);
    EXPECT_EQ(Stats::Instance().level(), 2) << "it parks all the same: level 1 is won";
}

} // namespace
