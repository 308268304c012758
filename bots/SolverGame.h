#pragma once

#include "bots/LevelSolver.h"
#include "engine/input/Input.h"

#include <string>
#include <vector>

class App;
class LevelController;
class LevelPart;
class Prefab;

/// The shipped game as the solver plays it: headless, one frame of 1/60 s at a time, a shot from
/// the middle of the screen.
class SolverGame {
public:
    static constexpr int kFps = 60;
    /// Frames from ready to the earliest press: past the game's 0.25 s.
    static constexpr int kFirstWait = 24;
    static constexpr int kReadyLimit = 10 * kFps;

    /// One try: how far the release lies from the press, and how many frames after the stage
    /// became ready the finger goes down.
    struct Shot {
        int drag = 0;
        int wait = kFirstWait;
        bool still = false; ///< the stage's traffic taken away
    };
    /// A pointer event as a script line will replay it: the game time of the frame that applied it.
    struct ScriptEvent {
        double time;
        const char* action;
        float x, y;
    };

    /// Starts the game scene in `app`, on the simulated real-time clock.
    static bool Load(App& app, std::string& error);
    static LevelController* Controller();
    /// The stage takes a press: the level shows it with its car placed and nobody has aimed yet.
    static bool StageReady(int stage);
    static bool HasTraffic(const LevelPart& part);
    /// About how long a level takes to solve, from its template: a stage with traffic has its
    /// press times scanned besides its drags, about three times the tries of a still one.
    static int SolvingWeight(const Prefab& level);
    /// Plays the shot from a ready stage, `shot.wait` frames already gone, until the game has
    /// judged it (or, when `stopAtCrash`, until the car crashes). With `script`, the pointer
    /// events go there.
    static LevelSolver::Outcome PlayShot(App& app, int level, int stage, const Shot& shot, bool stopAtCrash,
                                         std::vector<ScriptEvent>* script);

private:
    static void TakeTrafficAway(LevelPart& part);
    static void Step(App& app, PointerAction action, const char* name, float x, float y,
                     std::vector<ScriptEvent>* script);
};
