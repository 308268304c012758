#pragma once

#include <string>

/// Proves the shipped levels by playing them through the real game headless, stage after stage in
/// play order: each stage starts from what the previous stage's answer left (the car where it
/// stopped, the traffic in its phase, knocked props). Tries are played in forked copies of the
/// running game, so a try starts from exactly the state the answer will be played from, and many
/// run at once. For every stage it finds the drag that parks with the widest margin, and on a
/// stage with moving traffic also when to press, counted from the moment the stage is ready.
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
    struct Options {
        int level = 0;      ///< from 1; 0 means every shipped level
        int jobs = 0;       ///< tries played at once; 0 means one per core
        std::string script; ///< with a level: write the answers there as a pointer script
    };

    /// Narrowest drag, in pixels of a 540-wide screen, and shortest run of press times, in
    /// seconds, that a player can be asked to hit on level `level`.
    static int MinDragWindow(int level) { return level <= 10 ? 24 : 12; }
    static float MinPressWindow(int level) { return level <= 10 ? 0.6f : 0.4f; }

    /// Prints one line per stage and the time it took; 0 when every stage parks with fair
    /// windows, 1 when one cannot be parked (or only by luck) or the script cannot be written, 2 for
    /// a level not shipped, 3 when the content is broken.
    static int Run(const Options& options);
    /// Plays one shot at stage `stage` of level `level` from a fresh copy of the level continued at
    /// that stage, in this process.
    static Outcome Try(int level, int stage, const Drag& drag, std::string& error);
};

/// The command line's hook into the solver.
int RunSolver(int level, int jobs, const std::string& script);
