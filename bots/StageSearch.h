#pragma once

#include "bots/LevelSolver.h"
#include "bots/SolverGame.h"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <vector>

class App;

/// The search for one ready stage's answer: the drag in the middle of the widest run of parking
/// drags and, with traffic, the press time in the middle of a run of parking press times at that
/// drag. Every value is judged by playing it out in a try; the runs are scanned on a grid no
/// wider than the narrowest that passes, then their ends found to the pixel and the frame.
class StageSearch {
public:
    using Shot = SolverGame::Shot;
    struct Answer {
        Shot shot;
        LevelSolver::Outcome outcome;
        bool timed = false;
        int dragWindow = 0;  ///< pixels
        int pressWindow = 0; ///< frames; with `anyMiss` false every press time scanned parks
        bool anyMiss = false;
        int missAt = 0; ///< frames: a press time that fails with the answer's drag
        LevelSolver::Outcome missOutcome;
    };

    /// For the ready stage `stage` of level `level`, `frame` frames after it became ready.
    StageSearch(App& app, int level, int stage, int frame);
    Answer Solve();

private:
    /// The outcomes of the shots tried so far at one press time, by drag or by wait.
    using Tried = std::map<int, LevelSolver::Outcome>;
    using ShotAt = std::function<Shot(int)>;
    /// A run of parking values `lo`..`hi` (pixels or frames), each end exact to one unit.
    struct Window {
        int lo = 0, hi = -1;
        int Width() const { return hi - lo + 1; }
        int Middle() const { return lo + (hi - lo) / 2; }
    };
    /// Scans values `centre`, `centre` ± step ... within [min, max], a batch at a time, and
    /// measures each run of parking values to one unit. Stops once a run is at least `enough`
    /// wide; `firstRun` takes the first run measured instead of the widest.
    struct Scan {
        int min, max, centre, step, batch, enough;
        bool firstRun = false;
        bool coarse = false; ///< runs as found on the grid, ends not narrowed
    };
    /// A run of parking samples on a scan's grid; an end is open while its neighbour is untried.
    struct Run {
        int lo, hi;
        bool loOpen, hiOpen;
    };
    /// What a scan has tried and measured so far.
    struct ScanState {
        std::vector<int> samples; ///< in the order they are tried
        size_t next = 0;
        std::set<int> grid; ///< the samples tried by this scan
        std::set<int> skipped;
        std::vector<Window> windows;
    };

    static bool Parks(const Tried& tried, int key);
    static const Window* Widest(const std::vector<Window>& windows, int centre);
    static LevelSolver::Outcome Closest(const Tried& tried, int& key);
    static std::vector<int> Samples(const Scan& scan);
    static std::vector<Run> GridRuns(const Scan& scan, const ScanState& state, const Tried& tried);
    static std::set<int> NextKeys(const Scan& scan, const std::vector<Run>& runs, ScanState& state,
                                  const std::function<bool(const Run&)>& wanted);

    std::vector<LevelSolver::Outcome> PlayTries(const std::vector<Shot>& shots);
    void PlayInto(const std::vector<int>& keys, Tried& tried, const ShotAt& shotAt);
    void Refine(Tried& tried, int& loIn, int loOut, int& hiIn, int hiOut, const ShotAt& shotAt);
    void MeasureRuns(const Scan& scan, const std::vector<Run>& runs, ScanState& state, Tried& tried,
                     const std::function<bool(const Run&)>& wanted, const ShotAt& shotAt);
    std::vector<Window> ScanWindows(const Scan& scan, Tried& tried, const ShotAt& shotAt);

    Answer AnswerStill(const std::vector<Window>& windows, Tried& still);
    std::vector<int> Candidates(const std::vector<Window>& windows) const;
    /// The answer at drag `drag` with its press time; false when no press time parks with it.
    bool AnswerTimed(int drag, Answer& a);
    static void FindMiss(const Tried& presses, const Window& run, Answer& a);
    void MeasureDragWindowHere(Answer& a);
    void MeasureDragWindow(Answer& a);

    App& m_app;
    int m_level, m_stage;
    int m_frame; ///< frames since the ready stage's moment that this process has run
    int m_needPx, m_needFrames;
};
