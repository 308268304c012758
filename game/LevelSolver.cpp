#include "game/LevelSolver.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/QuaternionRotate.h"
#include "actors/Target.h"
#include "car/Hero.h"
#include "engine/app/App.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Preferences.h"
#include "engine/services/RemoteSettings.h"
#include "game/AimBand.h"
#include "game/AssetCointainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <semaphore.h>
#include <set>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // the kernel's value (Linux 6.1); older C library headers lack it
#endif

namespace {

constexpr int kFps = 60;
constexpr int kFirstWait = 24;    ///< frames from ready to the earliest press: past the game's 0.25 s
constexpr int kLongestWait = 360; ///< frames: every stage's traffic repeats within 6 s
// The scan steps are no wider than the narrowest window that passes, so no passing window falls
// between two samples; the edges of a run are then found to the frame and the pixel.
constexpr int kWaitStep = 24;       ///< frames between the press times scanned (0.4 s)
constexpr int kDragStep = 12;       ///< pixels between the drags scanned
constexpr int kAimFrames = 30;      ///< the finger held on the drag, long enough for the arc to settle
constexpr int kCheckFrames = 69;    ///< release to just before the parking check (1.2 s)
constexpr int kVerdictFrames = 111; ///< release to just after the stage's outcome (1.8 s)
constexpr int kReadyLimit = 10 * kFps;
constexpr int kClockFrames = 150; ///< frames that cost about a fork and an exit
constexpr int kDragBatch = 8;
constexpr int kWaitBatch = 10;
constexpr size_t kCandidates = 5; ///< drags whose press times are scanned on a stage with traffic

float Px(int px) {
    return static_cast<float>(px);
}

bool LoadGame(App& app, std::string& error) {
    const bool ok = app.Start(
        [](Scene& scene, std::string& err) { return SceneLoader::LoadScene("scenes/game.json", scene, err); },
        error);
    Time::UseSimulatedRealtime(true);
    return ok;
}

LevelController* Controller() {
    Game* game = Game::Instance();
    return game ? game->m_levelController.Get() : nullptr;
}

/// The stage takes a press: the level shows it with its car placed and nobody has aimed yet.
bool StageReady(int stage) {
    LevelController* c = Controller();
    LevelPart* part = c ? c->CurrentPart() : nullptr;
    return c && c->isReady && c->m_index == stage && part && part->m_isPartActive && !part->IsReady();
}

bool HasTraffic(const LevelPart& part) {
    const SceneObject& root = part.GetSceneObject();
    return !root.GetComponentsInChildren<MoveBetweenPoints>(true).empty() ||
           !root.GetComponentsInChildren<QuaternionRotate>(true).empty();
}

void TakeTrafficAway(LevelPart& part) {
    SceneObject& root = part.GetSceneObject();
    for (auto* mover : root.GetComponentsInChildren<MoveBetweenPoints>(true))
        mover->GetSceneObject().SetActive(false);
    for (auto* swing : root.GetComponentsInChildren<QuaternionRotate>(true))
        swing->GetSceneObject().SetActive(false);
}

/// About how long a level takes to solve, from its template: a stage with traffic has its
/// press times scanned besides its drags, about three times the tries of a still one.
int SolvingWeight(const Prefab& level) {
    int weight = 0;
    for (const LevelPart* part : level.Root().GetComponentsInChildren<LevelPart>(true))
        weight += HasTraffic(*part) ? 3 : 1;
    return weight;
}

/// A pointer event as a script line will replay it: the game time of the frame that applied it.
struct ScriptEvent {
    double time;
    const char* action;
    float x, y;
};

/// One try: how far the release lies from the press, and how many frames after the stage became
/// ready the finger goes down.
struct Shot {
    int drag = 0;
    int wait = kFirstWait;
    bool still = false;
};

/// Feeds one event to the next frame and runs that frame.
void Step(App& app, PointerAction action, const char* name, float x, float y,
          std::vector<ScriptEvent>* script) {
    Input::FeedPointer(action, x, y);
    app.StepFrame(App::kHeadlessFrameTime);
    if (script) script->push_back({Time::TimeSinceStartPrecise(), name, x, y});
}

/// Plays the shot from a ready stage, `shot.wait` frames already gone, until the game has judged
/// it (or, when `stopAtCrash`, until the car crashes).
LevelSolver::Outcome PlayShot(App& app, int level, int stage, const Shot& shot, bool stopAtCrash,
                              std::vector<ScriptEvent>* script) {
    LevelSolver::Outcome out;
    LevelController* controller = Controller();
    LevelPart* part = controller ? controller->CurrentPart() : nullptr;
    if (!part || !part->m_target || !part->m_hero) return out;
    if (shot.still) TakeTrafficAway(*part);
    const float x = static_cast<float>(Screen::Width()) / 2, y = static_cast<float>(Screen::Height()) / 2;
    Step(app, PointerAction::Down, "down", x, y, script);
    app.StepFrame(App::kHeadlessFrameTime);
    Step(app, PointerAction::Move, "move", x + Px(shot.drag), y, script);
    app.RunFrames(kAimFrames - 1);
    Step(app, PointerAction::Up, "up", x + Px(shot.drag), y, script);
    out.valid = true;
    for (int frame = 1; frame < kVerdictFrames; ++frame) {
        app.StepFrame(App::kHeadlessFrameTime);
        if (frame == kCheckFrames)
            out.distance = glm::distance(part->GetCarPosition(), part->m_target->GetTransform().Position());
        if (part->IsCarCrashed()) {
            out.crashed = true;
            if (stopAtCrash) return out;
        }
    }
    Game* game = Game::Instance();
    const bool finished = Stats::Instance().level() > level;
    out.parks = !out.crashed && game && !game->m_gameOver && (controller->m_index > stage || finished);
    return out;
}

/// Moves the private memory of this process onto 2 MB pages where it can, before a stage's tries
/// fork from it: a fork then copies one page table entry for each 2 MB instead of 512, and each
/// try's exit has as few to take down.
void GatherIntoHugePages() {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20, kLargest = uintptr_t{1} << 30;
    std::vector<unsigned char> resident(kHuge / static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)));
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        uintptr_t lo = 0, hi = 0;
        unsigned long long offset = 0, inode = 0;
        char perms[8] = {}, device[16] = {}, name[32] = {};
        const int fields = std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %7s %llx %15s %llu %31s", &lo,
                                       &hi, perms, &offset, device, &inode, name);
        // Anonymous and the heap only: not the stack, nor files or shared memory.
        const bool anonymous = fields == 6 || (fields == 7 && std::strcmp(name, "[heap]") == 0);
        if (fields < 6 || !anonymous || inode != 0 || std::strcmp(perms, "rw-p") != 0) continue;
        // A mapping that large is a reservation (the address sanitizer's shadow, for one), mostly empty.
        if (hi - lo > kLargest) continue;
        for (uintptr_t at = (lo + kHuge - 1) & ~(kHuge - 1); at + kHuge <= hi; at += kHuge) {
            // Only 2 MB that are mostly in use already: a collapse fills the rest.
            void* chunk = reinterpret_cast<void*>(at);
            if (mincore(chunk, kHuge, resident.data()) != 0) continue;
            if (std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }) <
                static_cast<long>(resident.size() / 2))
                continue;
            // Refused, the copies stay on small pages: slower, no different.
            madvise(chunk, kHuge, MADV_COLLAPSE);
        }
    }
}

/// The libraries the tries run: the C and C++ runtimes, physics (all of Bullet, as its libraries
/// share inline functions), the store, SDL's clock, image decoding for a prefab a stage loads late,
/// the sanitizers' runtimes, and the two whose fork handlers run in every copy.
// clang-format off
constexpr std::string_view kTryLibraries[] = {
    "ld-linux", "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libBullet", "libLinearMath.so",
    "libsqlite3.so", "libSDL2-2.0.so", "libstb.so", "libasan.so", "libubsan.so", "libp11-kit.so",
    "libgnutls.so"};
// clang-format on

/// A file name such as libfoo.so or libfoo.so.1.2.
bool IsSharedLibrary(std::string_view name) {
    const size_t at = name.rfind(".so");
    if (at == std::string_view::npos || at == 0) return false;
    return name.substr(at + 3).find_first_not_of("0123456789.") == std::string_view::npos;
}

struct Range {
    uintptr_t lo, hi;
};
/// Mappings of libraries that forked copies do not get.
std::vector<Range> s_leftOut;

/// Keeps the libraries no try calls (sound, network, windows: most of the hundred the program
/// loads) out of every copy forked from now on, so that each fork and exit handles a fifth of the
/// mappings. Only when every symbol was bound at start (`BindSymbolsForTries`): a lazy lookup reads
/// the tables of every library.
void LeaveOutUnusedLibraries() {
    const char* boundNow = std::getenv("LD_BIND_NOW");
    if (!boundNow || !*boundNow) return;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        uintptr_t lo = 0, hi = 0;
        int pathAt = -1;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &lo, &hi, &pathAt) <
                2 ||
            pathAt < 0)
            continue;
        const std::string_view path = std::string_view(line).substr(static_cast<size_t>(pathAt));
        const std::string_view name = path.substr(path.rfind('/') + 1);
        if (path.empty() || path[0] != '/' || !IsSharedLibrary(name)) continue;
        if (std::any_of(std::begin(kTryLibraries), std::end(kTryLibraries),
                        [&](std::string_view kept) { return name.substr(0, kept.size()) == kept; }))
            continue;
        if (madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTFORK) == 0) s_leftOut.push_back({lo, hi});
    }
}

/// Copies forked from now on get every library again.
void BringLibrariesBack() {
    for (const Range& r : s_leftOut)
        madvise(reinterpret_cast<void*>(r.lo), r.hi - r.lo, MADV_DOFORK);
    s_leftOut.clear();
}

/// Set, in memory shared by a level's processes, when a copy died before it could report.
int* s_copyDied = nullptr;

/// fork(), waiting a moment while the system is out of processes; says so when it gives up.
pid_t Fork() {
    for (int attempt = 0;; ++attempt) {
        const pid_t pid = fork();
        if (pid >= 0 || errno != EAGAIN || attempt == 100) {
            if (pid < 0) std::fprintf(stderr, "arcpark: cannot start a try: %s\n", std::strerror(errno));
            return pid;
        }
        usleep(20000);
    }
}

/// Slots for tries running at once, shared by every process of one solve.
sem_t* s_slots = nullptr;

struct TryResult {
    int done = 0;
    LevelSolver::Outcome outcome;
};

/// The `done` of the try this copy plays, set just before its fork: a copy that dies of a signal,
/// even inside fork() (a library's fork handler), marks it and gives its slot back on the way out.
volatile int* s_heldSlot = nullptr;

constexpr int kFinished = 1, kDied = 2;

extern "C" void GiveSlotBackAndDie(int signal) {
    if (volatile int* held = s_heldSlot) {
        s_heldSlot = nullptr;
        *held = kDied;
        sem_post(s_slots);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void GiveSlotBackOnDeath() {
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, GiveSlotBackAndDie);
}

void TakeSlot() {
    while (sem_wait(s_slots) != 0 && errno == EINTR) {
    }
}

template <class T> T* SharedArray(size_t count) {
    void* p = mmap(nullptr, sizeof(T) * std::max<size_t>(count, 1), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<T*>(p);
}

template <class T> void FreeShared(T* p, size_t count) {
    if (p) munmap(p, sizeof(T) * std::max<size_t>(count, 1));
}

/// Frames since the ready stage's moment that the solving process has run.
int s_frame = 0;

/// Forks one copy of this process for each shot, runs the clock forward from `frame` to the shot's
/// press time (here between the forks, or with `eachRunsItsClock` in each copy), and waits for them
/// all.
void ForkShots(App& app, int level, int stage, const std::vector<Shot>& shots, int frame, TryResult* results,
               bool eachRunsItsClock) {
    std::vector<size_t> order(shots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return shots[a].wait < shots[b].wait; });
    std::map<pid_t, size_t> running;
    for (size_t i : order) {
        for (; !eachRunsItsClock && frame < shots[i].wait; ++frame)
            app.StepFrame(App::kHeadlessFrameTime);
        TakeSlot();
        s_heldSlot = &results[i].done;
        const pid_t pid = Fork();
        if (pid == 0) {
            for (; frame < shots[i].wait; ++frame)
                app.StepFrame(App::kHeadlessFrameTime);
            results[i].outcome = PlayShot(app, level, stage, shots[i], true, nullptr);
            s_heldSlot = nullptr;
            results[i].done = kFinished;
            sem_post(s_slots);
            _exit(0);
        }
        s_heldSlot = nullptr;
        if (pid < 0)
            sem_post(s_slots);
        else
            running[pid] = i;
    }
    for (const auto& [pid, i] : running) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Killed outright, it gave its slot back through nobody.
        if (!results[i].done) sem_post(s_slots);
    }
}

/// Plays every shot from the current state of the game, which this process keeps as it is. Shots
/// pressed later than now are forked from a copy that runs the clock on.
std::vector<LevelSolver::Outcome> PlayTries(App& app, int level, int stage, const std::vector<Shot>& shots) {
    std::vector<LevelSolver::Outcome> outcomes(shots.size());
    if (shots.empty()) return outcomes;
    TryResult* results = SharedArray<TryResult>(shots.size());
    if (!results) return outcomes;
    std::fflush(stdout);
    std::fflush(stderr);
    // A copy that only runs the clock on for the others costs a fork and an exit. Unless the frames
    // the tries would run twice come to more than that (a batch of press times), each try runs its
    // own clock on.
    int latest = s_frame, frames = 0;
    for (const Shot& shot : shots) {
        latest = std::max(latest, shot.wait);
        frames += shot.wait - s_frame;
    }
    if (frames - (latest - s_frame) <= kClockFrames) {
        ForkShots(app, level, stage, shots, s_frame, results, true);
    } else if (const pid_t clock = Fork(); clock == 0) {
        ForkShots(app, level, stage, shots, s_frame, results, false);
        _exit(0);
    } else if (clock > 0) {
        int status = 0;
        while (waitpid(clock, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (size_t i = 0; i < shots.size(); ++i) {
        if (results[i].done == kFinished)
            outcomes[i] = results[i].outcome;
        else if (s_copyDied)
            *s_copyDied = 1;
    }
    FreeShared(results, shots.size());
    return outcomes;
}

/// The outcomes of the shots tried so far at one press time, by drag or by wait.
using Tried = std::map<int, LevelSolver::Outcome>;

bool Parks(const Tried& tried, int key) {
    auto it = tried.find(key);
    return it != tried.end() && it->second.parks;
}

/// A run of parking values `lo`..`hi` (pixels or frames), each end exact to one unit.
struct Window {
    int lo = 0, hi = -1;
    int Width() const { return hi - lo + 1; }
    int Middle() const { return lo + (hi - lo) / 2; }
};

/// Narrows the edge between the parking `inside` and the failing `outside` to one unit by
/// halving, both edges of a run at once.
void Refine(App& app, int level, int stage, Tried& tried, int& loIn, int loOut, int& hiIn, int hiOut,
            const std::function<Shot(int)>& shotAt) {
    while (loIn - loOut > 1 || hiOut - hiIn > 1) {
        std::vector<int> keys;
        if (loIn - loOut > 1) keys.push_back(loOut + (loIn - loOut) / 2);
        if (hiOut - hiIn > 1) keys.push_back(hiIn + (hiOut - hiIn) / 2);
        std::vector<Shot> shots;
        for (int k : keys)
            shots.push_back(shotAt(k));
        auto outcomes = PlayTries(app, level, stage, shots);
        for (size_t i = 0; i < keys.size(); ++i)
            tried[keys[i]] = outcomes[i];
        if (loIn - loOut > 1) (Parks(tried, keys[0]) ? loIn : loOut) = keys[0];
        if (hiOut - hiIn > 1) (Parks(tried, keys.back()) ? hiIn : hiOut) = keys.back();
    }
}

/// Scans values `first`, `first` ± step ... within [min, max] (nearest `centre` first), a batch at
/// a time, and measures each run of parking values to one unit. Stops once a run is at least
/// `enough` wide; `firstRun` takes the first run measured instead of the widest.
struct Scan {
    int min, max, centre, step, batch, enough;
    bool firstRun = false;
    bool coarse = false; ///< runs as found on the grid, ends not narrowed
};

std::vector<Window> ScanWindows(App& app, int level, int stage, const Scan& scan, Tried& tried,
                                const std::function<Shot(int)>& shotAt) {
    std::vector<int> samples;
    for (int k = 0;; ++k) {
        const int up = scan.centre + k * scan.step, down = scan.centre - k * scan.step;
        if (up > scan.max && down < scan.min) break;
        if (up <= scan.max) samples.push_back(up);
        if (k > 0 && down >= scan.min) samples.push_back(down);
    }
    auto inRange = [&](int v) { return v >= scan.min && v <= scan.max; };
    std::set<int> grid; // the samples tried by this scan
    std::set<int> skipped;
    std::vector<Window> windows;
    size_t next = 0;
    struct Run {
        int lo, hi;
        bool loOpen, hiOpen;
    };
    for (;;) {
        // Runs of parking samples on the grid; an end is open while its neighbour is untried.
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
        const bool centreParks = Parks(tried, scan.centre);
        auto wanted = [&](const Run& r) {
            // Looking for the run at the centre, the others do not count.
            if (scan.firstRun) return !centreParks || (r.lo <= scan.centre && scan.centre <= r.hi);
            return true;
        };
        // Measure each closed run that could still be the widest.
        for (const Run& r : runs) {
            if (r.loOpen || r.hiOpen || !wanted(r) || skipped.count(r.lo)) continue;
            if (std::any_of(windows.begin(), windows.end(),
                            [&](const Window& w) { return w.lo <= r.lo && r.hi <= w.hi; }))
                continue;
            int best = 0;
            for (const Window& w : windows)
                best = std::max(best, w.Width());
            if ((scan.firstRun && !windows.empty()) || r.hi - r.lo + 2 * scan.step - 1 <= best) {
                skipped.insert(r.lo);
                continue;
            }
            Window w{r.lo, r.hi};
            if (!scan.coarse)
                Refine(app, level, stage, tried, w.lo, std::max(r.lo - scan.step, scan.min - 1), w.hi,
                       std::min(r.hi + scan.step, scan.max + 1), shotAt);
            windows.push_back(w);
        }
        for (const Window& w : windows)
            if (scan.firstRun || w.Width() >= scan.enough) return windows;
        // Close the open runs first, then go on outwards.
        std::set<int> keys;
        for (const Run& r : runs) {
            if (!wanted(r)) continue;
            for (int k = 1; k <= 2; ++k) {
                if (r.loOpen && inRange(r.lo - k * scan.step)) keys.insert(r.lo - k * scan.step);
                if (r.hiOpen && inRange(r.hi + k * scan.step)) keys.insert(r.hi + k * scan.step);
            }
        }
        for (auto it = keys.begin(); it != keys.end();)
            it = grid.count(*it) ? keys.erase(it) : std::next(it);
        for (; keys.empty() && next < samples.size(); ++next)
            while (next < samples.size() && keys.size() < static_cast<size_t>(scan.batch)) {
                if (!grid.count(samples[next])) keys.insert(samples[next]);
                ++next;
            }
        if (keys.empty()) return windows;
        std::vector<int> batch(keys.begin(), keys.end());
        std::vector<Shot> shots;
        for (int k : batch)
            shots.push_back(shotAt(k));
        auto outcomes = PlayTries(app, level, stage, shots);
        for (size_t i = 0; i < batch.size(); ++i) {
            tried[batch[i]] = outcomes[i];
            grid.insert(batch[i]);
        }
    }
}

const Window* Widest(const std::vector<Window>& windows, int centre) {
    const Window* best = nullptr;
    for (const Window& w : windows) {
        auto gap = [&](const Window& v) { return std::abs(v.Middle() - centre); };
        if (!best || w.Width() > best->Width() || (w.Width() == best->Width() && gap(w) < gap(*best)))
            best = &w;
    }
    return best;
}

/// The closest try that did not crash, else any: what a stage that cannot be parked reports.
LevelSolver::Outcome Closest(const Tried& tried, int& key) {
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

struct StageAnswer {
    Shot shot;
    LevelSolver::Outcome outcome;
    bool timed = false;
    int dragWindow = 0;  ///< pixels
    int pressWindow = 0; ///< frames; with `anyMiss` false every press time scanned parks
    bool anyMiss = false;
    int missAt = 0; ///< frames: a press time that fails with the answer's drag
    LevelSolver::Outcome missOutcome;
};

/// The outcome of the answer's shot and the width of the run of parking drags it lies in, at its
/// press time, measured from the current state of the game.
void MeasureDragWindowHere(App& app, int level, int stage, StageAnswer& a) {
    const int half = Screen::Width() / 2;
    const int drag = a.shot.drag, wait = a.shot.wait;
    Tried drags;
    auto dragShot = [&](int d) { return Shot{d, wait, false}; };
    Scan around{-half, half, drag, kDragStep, kDragBatch, 0};
    around.firstRun = true;
    auto dragRuns = ScanWindows(app, level, stage, around, drags, dragShot);
    auto it = drags.find(drag);
    a.outcome = it != drags.end() ? it->second : PlayTries(app, level, stage, {a.shot})[0];
    for (const Window& w : dragRuns)
        if (drag >= w.lo && drag <= w.hi) a.dragWindow = w.Width();
}

/// Every try of the drag scan presses at the same moment. One copy of the game run on to that
/// moment forks them all, batch after batch, where each batch would otherwise run a copy of the
/// clock on from the stage's ready state.
void MeasureDragWindow(App& app, int level, int stage, StageAnswer& a) {
    if (a.shot.wait == s_frame) return MeasureDragWindowHere(app, level, stage, a);
    struct Measured {
        int done = 0;
        int dragWindow = 0;
        LevelSolver::Outcome outcome;
    };
    Measured* measured = SharedArray<Measured>(1);
    if (!measured) return MeasureDragWindowHere(app, level, stage, a);
    std::fflush(stdout);
    std::fflush(stderr);
    if (const pid_t pid = Fork(); pid == 0) {
        for (; s_frame < a.shot.wait; ++s_frame)
            app.StepFrame(App::kHeadlessFrameTime);
        MeasureDragWindowHere(app, level, stage, a);
        measured->outcome = a.outcome;
        measured->dragWindow = a.dragWindow;
        measured->done = 1;
        _exit(0);
    } else if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A copy that could not start or died leaves the shot unplayed: it does not count as parking.
    if (measured->done) {
        a.outcome = measured->outcome;
        a.dragWindow = measured->dragWindow;
    } else if (s_copyDied) {
        *s_copyDied = 1;
    }
    FreeShared(measured, 1);
}

/// The answer for the ready stage: the drag in the middle of the widest run of parking drags and,
/// with traffic, the press time in the middle of a run of parking press times at that drag.
StageAnswer SolveStage(App& app, int level, int stage) {
    StageAnswer answer;
    LevelController* controller = Controller();
    answer.timed = HasTraffic(*controller->CurrentPart());
    const int half = Screen::Width() / 2;
    const int needPx = LevelSolver::MinDragWindow(level) * Screen::Width() / 540;
    const int needFrames = static_cast<int>(std::lround(LevelSolver::MinPressWindow(level) * kFps));

    Tried still;
    auto stillShot = [&](int drag) { return Shot{drag, kFirstWait, answer.timed}; };
    // With traffic the still layout only suggests drags: the window printed is measured later.
    Scan stillScan{-half, half, 0, kDragStep, kDragBatch, needPx};
    stillScan.coarse = answer.timed;
    auto windows = ScanWindows(app, level, stage, stillScan, still, stillShot);
    std::sort(windows.begin(), windows.end(),
              [](const Window& a, const Window& b) { return a.Width() > b.Width(); });
    if (windows.empty()) {
        int key = 0;
        answer.outcome = Closest(still, key);
        answer.outcome.parks = false;
        answer.shot = {key, kFirstWait, false};
        return answer;
    }
    if (!answer.timed) {
        const Window& w = *Widest(windows, 0);
        answer.shot = {w.Middle(), kFirstWait, false};
        answer.dragWindow = w.Width();
        auto it = still.find(w.Middle());
        answer.outcome = it != still.end() ? it->second : PlayTries(app, level, stage, {answer.shot})[0];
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

    // With the traffic running: press times for the still layout's best drags, then the drag
    // window at the chosen press time.
    // Candidates: the middle of each still window, widest first, then drags a step apart within
    // them, since the traffic may leave only one side of a still window open.
    std::vector<int> candidates;
    for (const Window& w : windows)
        candidates.push_back(w.Middle());
    for (const Window& w : windows)
        for (int k = 1; k * kDragStep <= w.Width() / 2; ++k)
            for (int d : {w.Middle() + k * kDragStep, w.Middle() - k * kDragStep})
                if (d >= w.lo && d <= w.hi) candidates.push_back(d);
    if (candidates.size() > kCandidates) candidates.resize(kCandidates);
    StageAnswer fallback = answer;
    bool haveFallback = false;
    for (const int drag : candidates) {
        Tried presses;
        auto pressShot = [&](int wait) { return Shot{drag, wait, false}; };
        auto runs = ScanWindows(app, level, stage,
                                {kFirstWait, kLongestWait, kFirstWait, kWaitStep, kWaitBatch, needFrames},
                                presses, pressShot);
        if (runs.empty()) continue;
        const Window* run = nullptr;
        for (const Window& r : runs)
            if (r.Width() >= needFrames) {
                run = &r;
                break;
            }
        if (!run) run = Widest(runs, kFirstWait);
        StageAnswer a = answer;
        a.anyMiss =
            std::any_of(presses.begin(), presses.end(), [](const auto& p) { return !p.second.parks; });
        a.pressWindow = run->Width();
        const int wait = a.anyMiss ? run->Middle() : kFirstWait;
        for (int miss : {run->hi + 1, run->lo - 1}) {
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
        a.shot = {drag, wait, false};
        MeasureDragWindow(app, level, stage, a);
        if (!a.outcome.parks) continue;
        const bool fair = a.dragWindow >= needPx && (!a.anyMiss || a.pressWindow >= needFrames);
        if (fair) return a;
        if (!haveFallback) {
            fallback = a;
            haveFallback = true;
        }
    }
    if (haveFallback) return fallback;
    // Parks only with the traffic taken away.
    answer.shot = {windows[0].Middle(), kFirstWait, false};
    answer.outcome = PlayTries(app, level, stage, {answer.shot})[0];
    answer.outcome.parks = false;
    return answer;
}

std::string Seconds(int frames) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(frames) / kFps);
    return buf;
}

/// The stage's line, and whether the stage passes.
bool Report(std::string& out, int level, int stage, const StageAnswer& a) {
    const int x = Screen::Width() / 2, y = Screen::Height() / 2;
    const int needPx = LevelSolver::MinDragWindow(level) * Screen::Width() / 540;
    const int needFrames = static_cast<int>(std::lround(LevelSolver::MinPressWindow(level) * kFps));
    char buf[512];
    std::string timing;
    if (a.timed && a.outcome.parks) {
        if (a.anyMiss)
            timing = " press at " + Seconds(a.shot.wait) + " s (parks for " + Seconds(a.pressWindow) +
                     " s of press times; pressed at " + Seconds(a.missAt) + " s it " +
                     (a.missOutcome.crashed ? "crashes" : "misses") + ")";
        else
            timing = " press at " + Seconds(a.shot.wait) + " s (parks whenever pressed)";
    }
    std::string verdict;
    std::vector<std::string> narrow;
    if (a.dragWindow < needPx) narrow.push_back("drag window below " + std::to_string(needPx) + " px");
    if (a.timed && a.anyMiss && a.pressWindow < needFrames)
        narrow.push_back("press window below " + Seconds(needFrames) + " s");
    if (!a.outcome.parks) {
        verdict = a.outcome.crashed ? "CRASHES" : "MISSES";
    } else if (!narrow.empty()) {
        verdict = "parks only by luck: " + narrow[0] + (narrow.size() > 1 ? ", " + narrow[1] : "");
    } else {
        verdict = "parks";
    }
    const bool pass = verdict == "parks";
    std::snprintf(
        buf, sizeof buf,
        "level %d stage %d: press %d,%d release %d (drag %+d px, drag window %d px)%s distance %.2f %s\n",
        level, stage + 1, x, y, x + a.shot.drag, a.shot.drag, a.dragWindow, timing.c_str(),
        static_cast<double>(a.outcome.distance), verdict.c_str());
    out += buf;
    return pass;
}

bool WriteScript(const std::string& path, int level, const std::vector<ScriptEvent>& events,
                 std::string& error) {
    std::ofstream file(path, std::ios::trunc);
    if (!file) return error = "cannot write the script " + path, false;
    file << "# the answers of arcpark --solve for level " << level << ", replayed with --input\n";
    char buf[96];
    for (const ScriptEvent& e : events) {
        std::snprintf(buf, sizeof buf, "%.6f %s %.2f %.2f\n", e.time, e.action, static_cast<double>(e.x),
                      static_cast<double>(e.y));
        file << buf;
    }
    file.flush();
    if (!file) return error = "cannot write the script " + path, false;
    return true;
}

/// Plays level `level` through, solving each stage where it becomes ready. Its lines go to `fd`;
/// returns the exit code.
int SolveLevel(int level, int fd, const std::string& scriptPath) {
    Preferences::OpenInMemory();
    Stats::Reset();
    Stats::Instance().level(level);
    App app;
    std::string error;
    auto say = [&](const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    };
    if (!LoadGame(app, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 3;
    }
    app.StepFrame(App::kHeadlessFrameTime);
    LevelController* controller = Controller();
    if (!controller) {
        std::fprintf(stderr, "arcpark: the game scene loaded no level\n");
        return 3;
    }
    const int stages = controller->GetLevelParts();
    s_copyDied = SharedArray<int>(1);
    GiveSlotBackOnDeath();
    LeaveOutUnusedLibraries();
    std::vector<ScriptEvent> script;
    int result = 0;
    for (int stage = 0; stage < stages; ++stage) {
        int frames = 0;
        while (!StageReady(stage) && frames++ < kReadyLimit)
            app.StepFrame(App::kHeadlessFrameTime);
        LevelPart* part = Controller() ? Controller()->CurrentPart() : nullptr;
        if (!StageReady(stage) || !part->m_target || !part->m_hero) {
            std::fprintf(stderr, "arcpark: stage %d of level %d does not become ready for a shot\n",
                         stage + 1, level);
            return 3;
        }
        // The band is drawn for the player; the tries judge the shot by playing it out.
        if (auto* band = part->GetSceneObject().GetComponent<AimBand>()) band->SetEnabled(false);
        // Every press comes at least this late, so the tries fork from here.
        app.RunFrames(kFirstWait);
        s_frame = kFirstWait;
        GatherIntoHugePages();
        StageAnswer answer = SolveStage(app, level, stage);
        if (s_copyDied && *s_copyDied && !s_leftOut.empty()) {
            // Solving forks every try, so this process is still where the stage began.
            std::fprintf(stderr,
                         "arcpark: level %d stage %d: a try died without the libraries left out of "
                         "the tries; solving the stage again with them\n",
                         level, stage + 1);
            BringLibrariesBack();
            *s_copyDied = 0;
            GatherIntoHugePages();
            answer = SolveStage(app, level, stage);
        }
        std::string line;
        if (!Report(line, level, stage, answer)) result = 1;
        say(line);
        if (answer.outcome.parks) {
            app.RunFrames(answer.shot.wait - s_frame);
            LevelSolver::Outcome played = PlayShot(app, level, stage, answer.shot, false, &script);
            if (played.parks) continue;
            // A try and its replay start from the same state, so this does not happen.
            std::fprintf(stderr, "arcpark: level %d stage %d: the answer did not park when played\n", level,
                         stage + 1);
            return 1;
        }
        if (stage + 1 < stages) {
            // Later stages from the continue a player would be offered there.
            Controller()->m_index = stage + 1;
            Game::Instance()->LateContinue();
            app.StepFrame(App::kHeadlessFrameTime);
        }
    }
    if (!scriptPath.empty()) {
        if (result != 0)
            std::fprintf(stderr, "arcpark: %s: written, but it does not park every stage\n",
                         scriptPath.c_str());
        if (!WriteScript(scriptPath, level, script, error)) {
            std::fprintf(stderr, "arcpark: %s\n", error.c_str());
            return 1;
        }
    }
    return result;
}

/// Writes all of `size` bytes to `fd`; false when it cannot.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

/// Everything that comes out of `fd` until it closes.
std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

/// Runs `body` in a forked copy of this process; its exit code. What the copy writes to the pipe
/// `fds` ends in `output`.
int InChild(const int fds[2], const std::function<int()>& body, std::string& output) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int code = body();
        close(fds[1]);
        _exit(code);
    }
    close(fds[1]);
    if (pid >= 0) output = ReadAll(fds[0]);
    close(fds[0]);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A throw-away data folder, so that solving never touches a player's files.
class ScratchData {
public:
    ScratchData() {
        m_path = std::filesystem::temp_directory_path() / ("arcpark-solve-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
        m_previous = DataDir::Path();
        DataDir::Set(m_path);
    }
    ~ScratchData() {
        DataDir::Set(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

struct Worker {
    int level = 0;
    pid_t pid = -1;
    int fd = -1;
    std::string text;
    int code = -1;
    bool done = false;
};

} // namespace

LevelSolver::Outcome LevelSolver::Try(int level, int stage, const Drag& drag, std::string& error) {
    Outcome out;
    Stats::Instance().level(level);
    App app;
    Time::Reset();
    Input::Reset();
    if (!LoadGame(app, error)) return out;
    app.StepFrame(App::kHeadlessFrameTime);
    LevelController* controller = Controller();
    if (!controller) {
        error = "the game scene loaded no level";
        return out;
    }
    if (stage >= controller->GetLevelParts()) {
        error = "level " + std::to_string(level) + " has no stage " + std::to_string(stage);
        return out;
    }
    if (stage > 0) {
        controller->m_index = stage;
        Game::Instance()->LateContinue();
    }
    for (int frames = 0; !StageReady(stage) && frames < kReadyLimit; ++frames)
        app.StepFrame(App::kHeadlessFrameTime);
    if (!StageReady(stage)) {
        error =
            "stage " + std::to_string(stage) + " of level " + std::to_string(level) + " never became ready";
        return out;
    }
    const int wait = static_cast<int>(std::lround(drag.wait * kFps));
    app.RunFrames(wait);
    // The press lands at the middle of the screen; only the horizontal distance counts.
    Shot shot{static_cast<int>(std::lround(drag.releaseX - drag.pressX)), wait, drag.withoutTraffic};
    return PlayShot(app, level, stage, shot, false, nullptr);
}

int LevelSolver::Run(const Options& options) {
    const auto wallStart = std::chrono::steady_clock::now();
    ScratchData scratch;
    // Forked copies get only the forking thread: no service may have a worker of its own running.
    // The game is proved with the built-in remote values.
    RemoteSettings::Shutdown();
    Prefab::SetReadAheadThreads(false);
    Preferences::OpenInMemory();
    const int jobs =
        options.jobs > 0 ? options.jobs : std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    s_slots = SharedArray<sem_t>(1);
    if (!s_slots || sem_init(s_slots, 1, static_cast<unsigned>(jobs)) != 0) {
        std::fprintf(stderr, "arcpark: cannot share work between processes: %s\n", std::strerror(errno));
        return 1;
    }
    // The levels are counted and weighed in a copy, so every level starts from this process's
    // untouched state; the copy writes one weight per level to the pipe while this process reads it.
    int weightPipe[2];
    if (pipe(weightPipe) != 0) {
        std::fprintf(stderr, "arcpark: cannot start a solver process: %s\n", std::strerror(errno));
        return 1;
    }
    std::string weightText;
    const int loaded = InChild(
        weightPipe,
        [&] {
            App app;
            std::string error;
            if (!LoadGame(app, error)) {
                std::fprintf(stderr, "arcpark: %s\n", error.c_str());
                return 3;
            }
            const AssetCointainer* assets = AssetCointainer::Instance();
            // The game reads a level only when it is played; a solve reads them all, so that a broken
            // one stops it at once with the file's own fault.
            std::vector<int> weights;
            for (int i = 0; assets && i < assets->LevelCount(); ++i) {
                const auto prefab = assets->GetLevel(i, error);
                if (!prefab) {
                    std::fprintf(stderr, "arcpark: %s\n", error.c_str());
                    return 3;
                }
                weights.push_back(SolvingWeight(*prefab));
            }
            return WriteAll(weightPipe[1], weights.data(), weights.size() * sizeof(int)) ? 0 : 1;
        },
        weightText);
    std::vector<int> weights(weightText.size() / sizeof(int));
    if (!weights.empty()) std::memcpy(weights.data(), weightText.data(), weights.size() * sizeof(int));
    const int levels = static_cast<int>(weights.size());
    if (loaded != 0 || levels == 0) {
        if (loaded == 0) std::fprintf(stderr, "arcpark: the game scene ships no levels\n");
        return loaded == 1 ? 1 : 3;
    }
    if (options.level < 0 || options.level > levels) {
        std::fprintf(stderr, "arcpark: --level %d: the game ships levels 1 to %d\n", options.level, levels);
        return 2;
    }
    std::vector<Worker> workers;
    for (int n = options.level > 0 ? options.level : 1; n <= (options.level > 0 ? options.level : levels);
         ++n)
        workers.emplace_back().level = n;

    // The heaviest levels start first, so that the last to finish is a light one; the lines still
    // come out in level order.
    std::vector<size_t> startOrder(workers.size());
    for (size_t i = 0; i < startOrder.size(); ++i)
        startOrder[i] = i;
    auto weightOf = [&](size_t i) { return weights[static_cast<size_t>(workers[i].level - 1)]; };
    std::stable_sort(startOrder.begin(), startOrder.end(),
                     [&](size_t a, size_t b) { return weightOf(a) > weightOf(b); });
    // A level spends most of its time waiting for its tries, a batch at a time, so twice as many
    // levels as slots keep every slot busy to the end; the slots bound the tries played at once.
    const int levelsAtOnce = jobs == 1 ? 1 : 2 * jobs;
    size_t next = 0, printed = 0;
    int running = 0, result = 0;
    while (printed < workers.size()) {
        while (running < levelsAtOnce && next < workers.size()) {
            Worker& w = workers[startOrder[next++]];
            int pipeFds[2];
            if (pipe(pipeFds) != 0) {
                std::fprintf(stderr, "arcpark: cannot start a solver process: %s\n", std::strerror(errno));
                return 1;
            }
            std::fflush(stdout);
            std::fflush(stderr);
            w.pid = fork();
            if (w.pid == 0) {
                close(pipeFds[0]);
                _exit(SolveLevel(w.level, pipeFds[1], options.script));
            }
            close(pipeFds[1]);
            w.fd = pipeFds[0];
            ++running;
        }
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& w : workers)
            if (w.fd >= 0) {
                fds.push_back({w.fd, POLLIN, 0});
                owners.push_back(&w);
            }
        if (!fds.empty() && poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Worker& w = *owners[i];
            char buf[4096];
            const ssize_t n = read(w.fd, buf, sizeof buf);
            if (n > 0) {
                w.text.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            close(w.fd);
            w.fd = -1;
            int status = 0;
            while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            w.code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
            if (!WIFEXITED(status))
                std::fprintf(stderr, "arcpark: solving level %d stopped: signal %d\n", w.level,
                             WTERMSIG(status));
            w.done = true;
            --running;
        }
        // In level order, whichever finishes first.
        while (printed < workers.size() && workers[printed].done) {
            const Worker& w = workers[printed++];
            std::fputs(w.text.c_str(), stdout);
            std::fflush(stdout);
            if (w.code == 3 || (w.code != 0 && result == 0)) result = w.code;
        }
    }
    sem_destroy(s_slots);
    FreeShared(s_slots, 1);
    s_slots = nullptr;

    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
                       seconds(children.ru_stime);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("solved %zu level%s in %.2f s wall, %.2f s CPU, %d jobs\n", workers.size(),
                workers.size() == 1 ? "" : "s", wall, cpu, jobs);
    std::fflush(stdout);
    return result;
}

void LevelSolver::BindSymbolsForTries(int argc, char** argv) {
    const char* boundNow = std::getenv("LD_BIND_NOW");
    if ((boundNow && *boundNow) ||
        std::none_of(argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "--solve") == 0; }))
        return;
    setenv("LD_BIND_NOW", "1", 1);
    // By its own name, so that the processes are listed as this program, not as "exe".
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    execv(ec ? "/proc/self/exe" : self.c_str(), argv);
    // Not started again: the tries fork with every library.
    unsetenv("LD_BIND_NOW");
}

int RunSolver(int level, int jobs, const std::string& script) {
    return LevelSolver::Run({level, jobs, script});
}
