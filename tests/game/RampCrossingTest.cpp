#include "TestSupport.h"
#include "game/GameSceneFixture.h"

#include "bots/LevelSolver.h"

#include <string>

namespace {

using RampCrossings = FreshPlayer;

// A ramp stage must forgive a drag a few pixels off the one that parks: a car that clips the
// ramp's edge or its side hops like one that meets it square, and never crashes on the ramp.
TEST_F(RampCrossings, ParkWithASmallErrorEitherSide) {
    std::string error;
    const float w = static_cast<float>(Screen::Width());
    struct Case {
        const char* name;
        int level, stage;
        float dragPixels, wait;
    } const cases[] = {
        {"ramp beside the straight way, crossed at a slight angle", 2, 1, -15, 0.4f},
        {"ramp in front of the pits, by night", 3, 1, 0, 0.4f},
        {"ramp off the centre line over two pits, with traffic", 6, 1, -11, 0.4f},
    };
    for (const auto& c : cases) {
        for (float off = -6; off <= 6; off += 2) {
            SCOPED_TRACE(std::string(c.name) + ", drag " + std::to_string(c.dragPixels + off));
            LevelSolver::Drag drag{w / 2, 480, w / 2 + c.dragPixels + off};
            drag.wait = c.wait;
            const LevelSolver::Outcome o = LevelSolver::Try(c.level, c.stage, drag, error);
            ASSERT_TRUE(o.valid) << error;
            EXPECT_TRUE(o.parks) << "distance " << o.distance << (o.crashed ? ", crashed" : "");
        }
    }
}

} // namespace
