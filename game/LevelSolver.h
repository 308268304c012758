#pragma once

#include <string>
#include <vector>

/// Finds, for every stage of the shipped levels, a drag that parks the car, by playing the real
/// game headless from a fresh copy of the level for each try. On a stage with moving traffic it
/// also finds when to press, counted from the moment the stage is ready, and tells a stage that
/// parks only at a moment too short for a player to hit.
class LevelSolver {
public:
    /// One shot: the press and the release position in pixels (the release keeps the press height).
    struct Drag {
        float pressX = 0, pressY = 0, releaseX = 0;
        float wait = 0.4f;           ///< seconds from the stage being ready to the press
        bool withoutTraffic = false; ///< the stage's movers and swings taken away: its still layout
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
        bool timed = false; ///< the stage has moving traffic
        float window = 0;   ///< seconds of press times from `drag.wait` on that park, when timed
        bool lucky = false; ///< it parks, but only in a window shorter than kFairWindow
        /// A press time (seconds from the stage being ready) with the same drag that does not
        /// park, or a negative value when every press time tried parks: the timing does not matter.
        float missAt = -1;
        Outcome missOutcome;
    };
    static constexpr float kWaitStep = 0.15f;   ///< seconds between the press times tried
    static constexpr float kLongestWait = 6.0f; ///< seconds: every stage's traffic repeats within it
    static constexpr float kFairWindow = 0.3f;  ///< seconds a player can hit

    /// Level numbers from 1; 0 means every shipped level. Prints one line per stage; 0 when every
    /// stage parks, 1 when one cannot be parked (or only by luck), 2 for a level not shipped, 3
    /// when the content is broken.
    static int Run(int level);
    /// Plays one shot at stage `stage` of level `level`, continuing the level at that stage.
    static Outcome Try(int level, int stage, const Drag& drag, std::string& error);
    /// The first drag, smallest bend first, that parks; else the one that came closest. With
    /// traffic: the gentlest drag that parks in the still layout and, with the traffic running,
    /// for a fair window of press times; pressed at the start of that window.
    static StageResult Solve(int level, int stage, std::string& error);
    /// How many level templates the game scene ships; -1 with a message when it cannot be read.
    static int LevelCount(std::string& error);
};

/// The command line's hook into the solver.
int RunSolver(int level);
