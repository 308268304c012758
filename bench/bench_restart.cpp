// The worst frame of a restart after a crash, a skip and a next level, headless, on every shipped
// level: the frame with the button's call and the two seconds of frames after it (the new level
// set up, its first stage made ready); and the worst frame of the game-over and win windows,
// where the levels their buttons lead to are read, built and copied ahead. Target: every frame
// under 1 ms.
//
// Each level is played in fresh processes, so each figure is the first time it happens, as for a
// player: no template is built yet, no copy made. Beside it, the old figure: each frame at its best
// of three runs in one process, where every run after the first finds its templates built.
#include "BenchGame.h"
#include "game/AssetCointainer.h"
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

/// The game at `level`, played for a moment.
std::unique_ptr<App> Playing(int level) {
    auto app = StartGameScene(level);
    if (app) app->RunFor(0.5f);
    return app;
}

/// One run of every case at `level`, in two games: after a crash the game-over window, RESTART,
/// then after a crash again SKIP; then the win window and NEXT (plain play before it).
std::map<std::string, Times> PlayCases(int level) {
    std::map<std::string, Times> out;
    {
        auto app = Playing(level);
        if (!app || !Game::Instance()) return {};
        Game::Instance()->onCrash();
        out["game-over window"] = FrameTimes(
            *app, [] { Game::Instance()->onGameOver(); }, kWindowFrames);
        out["restart"] = FrameTimes(*app, [] { UIProc::Instance()->onClickRestart(); });
        Game::Instance()->onCrash();
        Game::Instance()->onGameOver();
        app->RunFor(2.5f);
        out["skip"] = FrameTimes(*app, [] { Game::Instance()->onSkip(); });
    }
    {
        auto app = Playing(level);
        if (!app || !Game::Instance()) return {};
        // The same number of frames of play with nothing changing: the machine's floor.
        out["plain play"] = FrameTimes(*app, [] {});
        out["win window"] = FrameTimes(
            *app, [] { Game::Instance()->onFinish(); }, kWindowFrames);
        out["next level"] = FrameTimes(*app, [] { UIProc::Instance()->onClickNext(); });
    }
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

/// This program again for one level's cases, in a fresh process: its lines "<case>\t<ms>\t<frame>".
bool PlayInFreshProcess(const char* self, int level, std::map<std::string, std::pair<double, int>>& out) {
    const std::string command = std::string(self) + " --fresh-level " + std::to_string(level);
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return false;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        char* tab = std::strchr(line, '\t');
        if (!tab) continue;
        *tab = 0;
        double ms = 0;
        int frame = 0;
        if (std::sscanf(tab + 1, "%lf\t%d", &ms, &frame) == 2) out[line] = {ms, frame};
    }
    return ::pclose(p) == 0 && !out.empty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--fresh-level") == 0) {
        const int level = std::atoi(argv[2]);
        return RunGameBenchmarks(1, argv, "restart-fresh", [level] {
            for (const auto& [name, times] : PlayCases(level)) {
                int frame = 0;
                const double ms = Slowest(times, frame);
                std::printf("%s\t%.4f\t%d\n", name.c_str(), ms, frame);
            }
        });
    }
    return RunGameBenchmarks(argc, argv, "restart", [argv] {
        int levels = 0;
        {
            auto app = Playing(1);
            levels = AssetCointainer::Instance() ? AssetCointainer::Instance()->LevelCount() : 0;
        }
        std::map<std::string, Worst> first, old;
        for (int level = 1; level <= levels; ++level) {
            std::map<std::string, std::pair<double, int>> fresh;
            if (!PlayInFreshProcess(argv[0], level, fresh)) {
                std::fprintf(stderr, "bench_restart: level %d did not play in a fresh process\n", level);
                continue;
            }
            for (const auto& [name, worst] : fresh)
                first[name].Add(worst.first, level, worst.second);

            // The old figure: each frame at its best of three runs in this process.
            std::vector<std::map<std::string, Times>> runs;
            for (int run = 0; run < kRuns; ++run)
                runs.push_back(PlayCases(level));
            for (const char* name : kCases) {
                Times best = runs.front()[name];
                for (auto& run : runs) {
                    for (size_t i = 0; i < best.size() && i < run[name].size(); ++i)
                        best[i] = std::min(best[i], run[name][i]);
                }
                int frame = 0;
                const double ms = Slowest(best, frame);
                old[name].Add(ms, level, frame);
            }
        }
        std::printf("worst frame of each, headless, over %d levels (target < 1 ms)\n", levels);
        std::printf("  first time: a fresh process per level; old style: each frame at its best of %d runs "
                    "in one process (templates built after the first)\n",
                    kRuns);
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
