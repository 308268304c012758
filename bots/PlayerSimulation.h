#pragma once

#include "engine/app/CommandLine.h"

/// Virtual players playing the shipped game headless, one data folder each, so that the game's
/// own analytics fill the studio's store: each aims at the solver's parking drag with an error
/// drawn from its skill, presses timed stages after a reaction delay, takes continues, skips and
/// double coins by chance, and comes back on later days (the game clock moves on) with a
/// falling chance. The same seed plays the same games.
class PlayerSimulation {
public:
    using Options = SimulationRequest;
    /// Plays every player's days; prints a summary line. The process exit code.
    static int Run(const Options& options);
};
