#include "bots/StageSearch.h"

#include "bots/TryPool.h"
#include "engine/app/App.h"
#include "engine/core/Application.h"
#include "game/LevelController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kFirstWait = SolverGame::kFirstWait;
constexpr int kLongestWait = 360; ///< frames: every stage's traffic repeats within 6 s
// The scan steps are no wider than the narrowest window that passes, so no passing window falls
// between two samples; the edges of a run are then found to the frame and the pixel.
constexpr int kWaitStep = 24; ///< frames between the press times scanned (0.4 s)
constexpr int kDragStep = 12; ///< pixels between the drags scanned
constexpr int kDragBatch = 8;
constexpr int kWaitBatch = 10;
constexpr size_t kCandidates = 5; ///< drags whose press times are scanned on a stage with traffic

} // namespace

StageSearch::StageSearch(App& app, int level, int stage, int frame)
    : m_app(app), m_level(level), m_stage(stage), m_frame(frame),
      m_needPx(LevelSolver::MinDragWindow(level) * Screen::Width() / 540),
      m_needFrames(static_cast<int>(std::lround(LevelSolver::MinPressWindow(level) * SolverGame::kFps))) {}

bool StageSearch::Parks(const Tried& tried, int key) {
    auto it = tried.find(key);
    return it != tried.end() && it->second.parks;
}

std::vector<LevelSolver::Outcome> StageSearch::PlayTries(const std::vector<Shot>& shots) {
    std::vector<int> waits;
    for (const Shot& shot : shots)
        waits.push_back(shot.wait);
    return TryPool::PlayAll(m_app, waits, m_frame, [&](size_t i) {
        return SolverGame::PlayShot(m_app, m_level, m_stage, shots[i], true, nullptr);
    });
}

void StageSearch::PlayInto(const std::vector<int>& keys, Tried& tried, const ShotAt& shotAt) {
    std::vector<Shot> shots;
    for (int k : keys)
        shots.push_back(shotAt(k));
    auto outcomes = PlayTries(shots);
    for (size_t i = 0; i < keys.size(); ++i)
        tried[keys[i]] = outcomes[i];
}

/// Narrows the edge between the parking `inside` and the failing `outside` to one unit by
/// halving, both edges of a run at once.
void StageSearch::Refine(Tried& tried, int& loIn, int loOut, int& hiIn, int hiOut, const ShotAt& shotAt) {
    while (loIn - loOut > 1 || hiOut - hiIn > 1) {
        std::vector<int> keys;
        if (loIn - loOut > 1) keys.push_back(loOut + (loIn - loOut) / 2);
        if (hiOut - hiIn > 1) keys.push_back(hiIn + (hiOut - hiIn) / 2);
        PlayInto(keys, tried, shotAt);
        if (loIn - loOut > 1) (Parks(tried, keys[0]) ? loIn : loOut) = keys[0];
        if (hiOut - hiIn > 1) (Parks(tried, keys.back()) ? hiIn : hiOut) = keys.back();
    }
}

/// The values of a scan, nearest its centre first.
std::vector<int> StageSearch::Samples(const Scan& scan) {
    std::vector<int> samples;
    for (int k = 0;; ++k) {
        const int up = scan.centre + k * scan.step, down = scan.centre - k * scan.step;
        if (up > scan.max && down < scan.min) break;
        if (up <= scan.max) samples.push_back(up);
        if (k > 0 && down >= scan.min) samples.push_back(down);
    }
    return samples;
}

std::vector<StageSearch::Run> StageSearch::GridRuns(const Scan& scan, const ScanState& state,
                                                    const Tried& tried) {
    auto inRange = [&](int v) { return v >= scan.min && v <= scan.max; };
    const std::set<int>& grid = state.grid;
    std::vector<Run> runs;
    for (auto it = grid.begin(); it != grid.end(); ++it) {
        if (!Parks(tried, *it)) continue;
        int hi = *it;
        while (grid.count(hi + scan.step) && Parks(tried, hi + scan.step))
            hi += scan.step;
        const int lo = *it;
        it = grid.find(hi);
        runs.push_back({lo, hi, inRange(lo - scan.step) && !grid.count(lo - scan.step),
                        inRange(hi + scan.step) && !grid.count(hi + scan.step)});
    }
    return runs;
}

/// Measures each closed run that could still be the widest.
void StageSearch::MeasureRuns(const Scan& scan, const std::vector<Run>& runs, ScanState& state, Tried& tried,
                              const std::function<bool(const Run&)>& wanted, const ShotAt& shotAt) {
    std::vector<Window>& windows = state.windows;
    for (const Run& r : runs) {
        if (r.loOpen || r.hiOpen || !wanted(r) || state.skipped.count(r.lo)) continue;
        if (std::any_of(windows.begin(), windows.end(),
                        [&](const Window& w) { return w.lo <= r.lo && r.hi <= w.hi; }))
            continue;
        int best = 0;
        for (const Window& w : windows)
            best = std::max(best, w.Width());
        if ((scan.firstRun && !windows.empty()) || r.hi - r.lo + 2 * scan.step - 1 <= best) {
            state.skipped.insert(r.lo);
            continue;
        }
        Window w{r.lo, r.hi};
        if (!scan.coarse)
            Refine(tried, w.lo, std::max(r.lo - scan.step, scan.min - 1), w.hi,
                   std::min(r.hi + scan.step, scan.max + 1), shotAt);
        windows.push_back(w);
    }
}

/// The values to try next: the open ends of the runs first, then on outwards.
std::set<int> StageSearch::NextKeys(const Scan& scan, const std::vector<Run>& runs, ScanState& state,
                                    const std::function<bool(const Run&)>& wanted) {
    auto inRange = [&](int v) { return v >= scan.min && v <= scan.max; };
    std::set<int> keys;
    for (const Run& r : runs) {
        if (!wanted(r)) continue;
        for (int k = 1; k <= 2; ++k) {
            if (r.loOpen && inRange(r.lo - k * scan.step)) keys.insert(r.lo - k * scan.step);
            if (r.hiOpen && inRange(r.hi + k * scan.step)) keys.insert(r.hi + k * scan.step);
        }
    }
    for (auto it = keys.begin(); it != keys.end();)
        it = state.grid.count(*it) ? keys.erase(it) : std::next(it);
    for (; keys.empty() && state.next < state.samples.size(); ++state.next)
        while (state.next < state.samples.size() && keys.size() < static_cast<size_t>(scan.batch)) {
            if (!state.grid.count(state.samples[state.next])) keys.insert(state.samples[state.next]);
            ++state.next;
        }
    return keys;
}

std::vector<StageSearch::Window> StageSearch::ScanWindows(const Scan& scan, Tried& tried,
                                                          const ShotAt& shotAt) {
    ScanState state;
    state.samples = Samples(scan);
    for (;;) {
        const std::vector<Run> runs = GridRuns(scan, state, tried);
        const bool centreParks = Parks(tried, scan.centre);
        const std::function<bool(const Run&)> wanted = [&](const Run& r) {
            // Looking for the run at the centre, the others do not count.
            if (scan.firstRun) return !centreParks || (r.lo <= scan.centre && scan.centre <= r.hi);
            return true;
        };
        MeasureRuns(scan, runs, state, tried, wanted, shotAt);
        for (const Window& w : state.windows)
            if (scan.firstRun || w.Width() >= scan.enough) return state.windows;
        const std::set<int> keys = NextKeys(scan, runs, state, wanted);
        if (keys.empty()) return state.windows;
        const std::vector<int> batch(keys.begin(), keys.end());
        PlayInto(batch, tried, shotAt);
        state.grid.insert(batch.begin(), batch.end());
    }
}

const StageSearch::Window* StageSearch::Widest(const std::vector<Window>& windows, int centre) {
    const Window* best = nullptr;
    for (const Window& w : windows) {
        auto gap = [&](const Window& v) { return std::abs(v.Middle() - centre); };
        if (!best || w.Width() > best->Width() || (w.Width() == best->Width() && gap(w) < gap(*best)))
            best = &w;
    }
    return best;
}

/// The closest try that did not crash, else any: what a stage that cannot be parked reports.
LevelSolver::Outcome StageSearch::Closest(const Tried& tried, int& key) {
    LevelSolver::Outcome best;
    bool first = true;
    for (const auto& [k, o] : tried) {
        if (!o.valid) continue;
        const bool closer = !o.crashed && (best.crashed || o.distance < best.distance);
        if (first || closer) {
            best = o;
            key = k;
            first = false;
        }
    }
    return best;
}

/// The outcome of the answer's shot and the width of the run of parking drags it lies in, at its
/// press time, measured from the current state of the game.
void StageSearch::MeasureDragWindowHere(Answer& a) {
    const int half = Screen::Width() / 2;
    const int drag = a.shot.drag, wait = a.shot.wait;
    Tried drags;
    auto dragShot = [&](int d) { return Shot{d, wait, false}; };
    Scan around{-half, half, drag, kDragStep, kDragBatch, 0};
    around.firstRun = true;
    auto dragRuns = ScanWindows(around, drags, dragShot);
    auto it = drags.find(drag);
    a.outcome = it != drags.end() ? it->second : PlayTries({a.shot})[0];
    for (const Window& w : dragRuns)
        if (drag >= w.lo && drag <= w.hi) a.dragWindow = w.Width();
}

/// Every try of the drag scan presses at the same moment. One copy of the game run on to that
/// moment forks them all, batch after batch, where each batch would otherwise run a copy of the
/// clock on from the stage's ready state.
void StageSearch::MeasureDragWindow(Answer& a) {
    if (a.shot.wait == m_frame) return MeasureDragWindowHere(a);
    struct Measured {
        int done = 0;
        int dragWindow = 0;
        LevelSolver::Outcome outcome;
    };
    Measured* measured = TryPool::SharedArray<Measured>(1);
    if (!measured) return MeasureDragWindowHere(a);
    std::fflush(stdout);
    std::fflush(stderr);
    if (const pid_t pid = TryPool::Fork(); pid == 0) {
        for (; m_frame < a.shot.wait; ++m_frame)
            m_app.StepFrame(App::kHeadlessFrameTime);
        MeasureDragWindowHere(a);
        measured->outcome = a.outcome;
        measured->dragWindow = a.dragWindow;
        measured->done = 1;
        _exit(0);
    } else if (pid > 0) {
        TryPool::Wait(pid);
    }
    // A copy that could not start or died leaves the shot unplayed: it does not count as parking.
    if (measured->done) {
        a.outcome = measured->outcome;
        a.dragWindow = measured->dragWindow;
    } else {
        TryPool::MarkCopyDied();
    }
    TryPool::FreeShared(measured, 1);
}

/// A stage without traffic: the middle of the widest run of parking drags.
StageSearch::Answer StageSearch::AnswerStill(const std::vector<Window>& windows, Tried& still) {
    Answer answer;
    const Window& w = *Widest(windows, 0);
    answer.shot = {w.Middle(), kFirstWait, false};
    answer.dragWindow = w.Width();
    auto it = still.find(w.Middle());
    answer.outcome = it != still.end() ? it->second : PlayTries({answer.shot})[0];
    if (answer.outcome.parks) return answer;
    // A failing drag inside the run: the nearest one tried that parks.
    for (int d = 1; d <= w.Width(); ++d)
        for (int k : {w.Middle() - d, w.Middle() + d})
            if (k >= w.lo && k <= w.hi && Parks(still, k)) {
                answer.shot.drag = k;
                answer.outcome = still[k];
                return answer;
            }
    return answer;
}

/// The drags whose press times are scanned: the middle of each still window, widest first, then
/// drags a step apart within them, since the traffic may leave only one side of a still window open.
std::vector<int> StageSearch::Candidates(const std::vector<Window>& windows) const {
    std::vector<int> candidates;
    for (const Window& w : windows)
        candidates.push_back(w.Middle());
    for (const Window& w : windows)
        for (int k = 1; k * kDragStep <= w.Width() / 2; ++k)
            for (int d : {w.Middle() + k * kDragStep, w.Middle() - k * kDragStep})
                if (d >= w.lo && d <= w.hi) candidates.push_back(d);
    if (candidates.size() > kCandidates) candidates.resize(kCandidates);
    return candidates;
}

/// A press time that fails with the answer's drag: next to the run if one was tried there, else
/// the first tried.
void StageSearch::FindMiss(const Tried& presses, const Window& run, Answer& a) {
    for (int miss : {run.hi + 1, run.lo - 1}) {
        auto it = presses.find(miss);
        if (it != presses.end() && !it->second.parks) {
            a.missAt = miss;
            a.missOutcome = it->second;
            break;
        }
    }
    if (a.anyMiss && a.missOutcome.valid == false) {
        for (const auto& [k, o] : presses)
            if (!o.parks) {
                a.missAt = k;
                a.missOutcome = o;
                break;
            }
    }
}

bool StageSearch::AnswerTimed(int drag, Answer& a) {
    Tried presses;
    auto pressShot = [&](int wait) { return Shot{drag, wait, false}; };
    auto runs = ScanWindows({kFirstWait, kLongestWait, kFirstWait, kWaitStep, kWaitBatch, m_needFrames},
                            presses, pressShot);
    if (runs.empty()) return false;
    const Window* run = nullptr;
    for (const Window& r : runs)
        if (r.Width() >= m_needFrames) {
            run = &r;
            break;
        }
    if (!run) run = Widest(runs, kFirstWait);
    a.anyMiss = std::any_of(presses.begin(), presses.end(), [](const auto& p) { return !p.second.parks; });
    a.pressWindow = run->Width();
    FindMiss(presses, *run, a);
    a.shot = {drag, a.anyMiss ? run->Middle() : kFirstWait, false};
    MeasureDragWindow(a);
    return a.outcome.parks;
}

StageSearch::Answer StageSearch::Solve() {
    Answer answer;
    answer.timed = SolverGame::HasTraffic(*SolverGame::Controller()->CurrentPart());
    const int half = Screen::Width() / 2;
    Tried still;
    auto stillShot = [&](int drag) { return Shot{drag, kFirstWait, answer.timed}; };
    // With traffic the still layout only suggests drags: the window printed is measured later.
    Scan stillScan{-half, half, 0, kDragStep, kDragBatch, m_needPx};
    stillScan.coarse = answer.timed;
    auto windows = ScanWindows(stillScan, still, stillShot);
    std::sort(windows.begin(), windows.end(),
              [](const Window& a, const Window& b) { return a.Width() > b.Width(); });
    if (windows.empty()) {
        int key = 0;
        answer.outcome = Closest(still, key);
        answer.outcome.parks = false;
        answer.shot = {key, kFirstWait, false};
        return answer;
    }
    if (!answer.timed) return AnswerStill(windows, still);

    // With the traffic running: press times for the still layout's best drags, then the drag
    // window at the chosen press time.
    Answer fallback;
    bool haveFallback = false;
    for (const int drag : Candidates(windows)) {
        Answer a = answer;
        if (!AnswerTimed(drag, a)) continue;
        const bool fair = a.dragWindow >= m_needPx && (!a.anyMiss || a.pressWindow >= m_needFrames);
        if (fair) return a;
        if (!haveFallback) {
            fallback = a;
            haveFallback = true;
        }
    }
    if (haveFallback) return fallback;
    // Parks only with the traffic taken away.
    answer.shot = {windows[0].Middle(), kFirstWait, false};
    answer.outcome = PlayTries({answer.shot})[0];
    answer.outcome.parks = false;
    return answer;
}
