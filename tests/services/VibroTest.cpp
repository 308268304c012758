/*
 * Pulses are requested through Vibro and the list kept by Haptics is read to see which got
 * through. The spacing is measured in game time, so the runner's steps decide the outcome.
 */
#include "game/GameSceneFixture.h"

#include "engine/platform/Haptics.h"
#include "services/Vibro.h"

namespace {

using HapticPulses = FreshPlayer;

std::vector<HapticStrength> Given() {
    std::vector<HapticStrength> out;
    for (const auto& p : Haptics::RecentPulses())
        out.push_back(p.strength);
    return out;
}

TEST_F(HapticPulses, PulsesOfOneStrengthCloserThanTheIntervalAreDropped) {
    SceneRunner runner;
    Vibro::Light(); // at game time 0: dropped, as the last pulse counts as time 0
    EXPECT_TRUE(Given().empty());
    runner.RunFor(0.1f);
    // Requests fall 0, 0.02 and 0.04 s after the first, and the clock ends at 0.06 s; one more
    // step makes 0.08 s.
    for (int i = 0; i < 3; ++i) {
        Vibro::Light();
        runner.StepFrame(0.02f);
    }
    EXPECT_EQ(Given(), std::vector<HapticStrength>{HapticStrength::Light})
        << "three pulses 0.02 s apart give one";
    runner.StepFrame(0.02f);
    Vibro::Light();
    // Follows the light pulse at the same game time, so the interval must be kept per strength.
    Vibro::Medium();
    EXPECT_EQ(Given(), (std::vector<HapticStrength>{HapticStrength::Light, HapticStrength::Light,
                                                    HapticStrength::Medium}))
        << "0.08 s later a light pulse goes again, and a medium one beside it";
}

TEST_F(HapticPulses, MuteSwitchesThePulsesOff) {
    SceneRunner runner;
    // Gets past the dropped pulses at the start, so that only the mute can hold this one back.
    runner.RunFor(0.1f);
    Vibro::Mute(true);
    Vibro::Heavy();
    EXPECT_TRUE(Given().empty());
    runner.RunFor(0.1f);
    Vibro::Mute(false);
    Vibro::Heavy();
    EXPECT_EQ(Given(), std::vector<HapticStrength>{HapticStrength::Heavy});
}

} // namespace
