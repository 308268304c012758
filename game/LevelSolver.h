#pragma once

#include <string>
#include <vector>

/// Finds, for every stage of the shipped levels, a drag that parks the car, by playing the real
/// game headless from a fresh copy of the level for each try.
class LevelSolver {
public:
    /// One shot: the press and the release position in pixels (the release keeps the press height).
    struct Drag {
        float pressX = 0, pressY = 0, releaseX = 0;
    };
    struct Outcome {
        float distance = 0; ///< car to target when the parking is checked, world units
        bool crashed = false;
        bool parks = false;
        bool valid = false; ///< the stage could be played at all
    };
    struct StageResult {
        int level = 0; ///< level number, from 1
        int stage = 0; ///< stage index, from 0
        Drag drag;
        Outcome outcome;
    };

    /// Level numbers from 1; 0 means every shipped level. Prints one line per stage; 0 when every
    /// stage parks, 1 when one cannot be parked, 2 when the content is broken.
    static int Run(int level);
    /// Plays one shot at stage `stage` of level `level`, continuing the level at that stage.
    static Outcome Try(int level, int stage, const Drag& drag, std::string& error);
    /// The first drag, smallest bend first, that parks; else the one that came closest.
    static StageResult Solve(int level, int stage, std::string& error);
    /// How many level templates the game scene ships; -1 with a message when it cannot be read.
    static int LevelCount(std::string& error);
};

/// The command line's hook into the solver.
int RunSolver(int level);
