// The worst frame of a restart after a crash, a skip and a next level, headless, on every shipped
// level: the frame with the button's call and the two seconds of frames after it (the new level
// set up, its first stage made ready); and the worst frame of the game-over and win windows,
// where the levels their buttons lead to are read, built and copied ahead. Target: every frame
// under 1 ms.
//
// Each level is played in fresh processes (one for a lost attempt, one for a won one), so each
// figure is the first time it happens, as for a player: no template is built yet, no copy made.
// Three such processes each, every frame at its best of them, so that a frame the machine gave to
// another program in one does not count. Beside it, the old figure: each frame at its best of
// three runs in one process, where every run after the first finds its templates built.
#include "BenchGame.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "ui/UIProc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr float kFrame = App::kHeadlessFrameTime;
constexpr int kFramesAfter = 120;
constexpr int kWindowFrames = 150; ///< about when a window's button is first pressed
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;
using Times = std::vector<double>;

/// Each frame's time, in ms, of `action` followed by `after` frames.
template <class Action> Times FrameTimes(App& app, Action action, int after = kFramesAfter) {
    Times times;
    for (int i = 0; i <= after; ++i) {
        const auto t0 = Clock::now();
        if (i == 0) action();
        app.StepFrame(kFrame);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return times;
}

/// The game at `level`, played for a moment. The half second passes in real time too, as it
/// would for a player: the worker reading the next level ahead runs meanwhile, as on a device.
std::unique_ptr<App> Playing(int level, bool realTime) {
    auto app = StartGameScene(level);
    if (app) app->RunFor(0.5f);
    if (realTime) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return app;
}

/// One run of the cases of a lost attempt at `level`: after a crash the game-over window, RESTART,
/// then after a crash again SKIP.
std::map<std::string, Times> PlayLost(int level, bool realTime) {
    std::map<std::string, Times> out;
    auto app = Playing(level, realTime);
    if (!app || !Game::Instance()) return {};
    Game::Instance()->onCrash();
    out["game-over window"] = FrameTimes(
        *app, [] { Game::Instance()->onGameOver(); }, kWindowFrames);
    out["restart"] = FrameTimes(*app, [] { UIProc::Instance()->onClickRestart(); });
    Game::Instance()->onCrash();
    Game::Instance()->onGameOver();
    app->RunFor(2.5f);
    out["skip"] = FrameTimes(*app, [] { Game::Instance()->onSkip(); });
    return out;
}

/// One run of the cases of a won one: plain play, the win window, NEXT.
std::map<std::string, Times> PlayWon(int level, bool realTime) {
    std::map<std::string, Times> out;
    auto app = Playing(level, realTime);
    if (!app || !Game::Instance()) return {};
    // The same number of frames of play with nothing changing: the machine's floor.
    out["plain play"] = FrameTimes(*app, [] {});
    out["win window"] = FrameTimes(
        *app, [] { Game::Instance()->onFinish(); }, kWindowFrames);
    out["next level"] = FrameTimes(*app, [] { UIProc::Instance()->onClickNext(); });
    return out;
}

std::map<std::string, Times> PlayCases(int level, bool realTime) {
    auto out = PlayLost(level, realTime);
    out.merge(PlayWon(level, realTime));
    return out;
}

const char* const kCases[] = {"game-over window", "restart",    "skip",
                              "win window",       "next level", "plain play"};

struct Worst {
    double ms = 0;
    int level = 0;
    int frame = 0; ///< of the worst, 0 being the one with the button's call
    std::vector<double> all;
    void Add(double v, int lv, int at) {
        all.push_back(v);
        if (v > ms) {
            ms = v;
            level = lv;
            frame = at;
        }
    }
    double Median() {
        std::sort(all.begin(), all.end());
        return all.empty() ? 0 : all[all.size() / 2];
    }
};

/// The slowest frame and where it is.
double Slowest(const Times& times, int& frame) {
    const auto it = std::max_element(times.begin(), times.end());
    frame = static_cast<int>(it - times.begin());
    return it == times.end() ? 0 : *it;
}

/// This program again for one level's lost or won cases, in a fresh process: every frame's time
/// of each case, as lines "<case>\t<frame>\t<ms>".
bool PlayInFreshProcess(const char* self, int level, const char* kind, std::map<std::string, Times>& out) {
    const std::string command = std::string(self) + " --fresh-level " + std::to_string(level) + " " + kind;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return false;
    char line[256];
    bool any = false;
    while (std::fgets(line, sizeof line, p)) {
        char* tab = std::strchr(line, '\t');
        if (!tab) continue;
        *tab = 0;
        int frame = 0;
        double ms = 0;
        if (std::sscanf(tab + 1, "%d\t%lf", &frame, &ms) != 2 || frame < 0) continue;
        Times& times = out[line];
        if (times.size() <= static_cast<size_t>(frame)) times.resize(static_cast<size_t>(frame) + 1);
        times[static_cast<size_t>(frame)] = ms;
        any = true;
    }
    return ::pclose(p) == 0 && any;
}

/// Each frame at its best of the runs: a frame the machine gave to another program in one run does
/// not count as the game's.
Times Best(const std::vector<Times>& runs) {
    Times best = runs.empty() ? Times{} : runs.front();
    for (const Times& run : runs) {
        for (size_t i = 0; i < best.size() && i < run.size(); ++i)
            best[i] = std::min(best[i], run[i]);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--fresh-level") == 0) {
        const int level = std::atoi(argv[2]);
        const bool lost = std::strcmp(argv[3], "lost") == 0;
        return RunGameBenchmarks(1, argv, "restart-fresh", [level, lost] {
            for (const auto& [name, times] : lost ? PlayLost(level, true) : PlayWon(level, true)) {
                for (size_t frame = 0; frame < times.size(); ++frame)
                    std::printf("%s\t%zu\t%.4f\n", name.c_str(), frame, times[frame]);
            }
        });
    }
    return RunGameBenchmarks(argc, argv, "restart", [argv] {
        int levels = 0;
        {
            auto app = Playing(1, false);
            levels = AssetContainer::Instance() ? AssetContainer::Instance()->LevelCount() : 0;
        }
        std::map<std::string, Worst> first, old;
        for (int level = 1; level <= levels; ++level) {
            // The first time: fresh processes, each frame at its best of them.
            std::map<std::string, std::vector<Times>> fresh;
            bool played = true;
            for (int run = 0; run < kRuns && played; ++run) {
                for (const char* kind : {"lost", "won"}) {
                    std::map<std::string, Times> one;
                    played = played && PlayInFreshProcess(argv[0], level, kind, one);
                    for (auto& [name, times] : one)
                        fresh[name].push_back(std::move(times));
                }
            }
            if (!played) {
                std::fprintf(stderr, "bench_restart: level %d did not play in a fresh process\n", level);
                continue;
            }
            // The old figure: each frame at its best of three runs in this process.
            std::vector<std::map<std::string, Times>> runs;
            for (int run = 0; run < kRuns; ++run)
                runs.push_back(PlayCases(level, false));
            for (const char* name : kCases) {
                int frame = 0;
                double ms = Slowest(Best(fresh[name]), frame);
                first[name].Add(ms, level, frame);
                std::vector<Times> inProcess;
                for (auto& run : runs)
                    inProcess.push_back(run[name]);
                ms = Slowest(Best(inProcess), frame);
                old[name].Add(ms, level, frame);
            }
        }
        std::printf("worst frame of each, headless, over %d levels (target < 1 ms)\n", levels);
        std::printf(
            "  first time: each frame at its best of %d fresh processes per level; old style: each frame "
            "at its best of %d runs in one process (templates built after the first)\n",
            kRuns, kRuns);
        std::printf("%-17s %-34s %-34s %s\n", "", "first time: worst, median of levels",
                    "old style: worst, median of levels", "first/old");
        for (const char* name : kCases) {
            Worst& f = first[name];
            Worst& o = old[name];
            char a[64], b[64];
            std::snprintf(a, sizeof a, "%.2f ms (level %d, frame %d), %.2f", f.ms, f.level, f.frame,
                          f.Median());
            std::snprintf(b, sizeof b, "%.2f ms (level %d, frame %d), %.2f", o.ms, o.level, o.frame,
                          o.Median());
            std::printf("%-17s %-34s %-34s %.2f\n", name, a, b, o.ms > 0 ? f.ms / o.ms : 0.0);
        }
    });
}
