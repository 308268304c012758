// The worst frame of a restart after a crash, a skip and a next level, headless, on every shipped
// level: the frame with the button's call and the two seconds of frames after it (the new level
// set up, its first stage made ready); and the worst frame of the win window before "next",
// where the next level is read and copied ahead. Target: every frame under 1 ms.
#include "BenchGame.h"
#include "game/AssetCointainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "ui/UIProc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr float kFrame = App::kHeadlessFrameTime;
constexpr int kFramesAfter = 120;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

/// Each frame's time, in ms, of `action` followed by the frames after it.
template <class Action> std::vector<double> FrameTimes(App& app, Action action) {
    std::vector<double> times;
    for (int i = 0; i <= kFramesAfter; ++i) {
        const auto t0 = Clock::now();
        if (i == 0) action();
        app.StepFrame(kFrame);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return times;
}

/// The slowest frame over several runs of the same scene, each frame taken at its best run: a
/// frame the machine gave to another program does not count as the game's.
double WorstFrame(const std::vector<std::vector<double>>& runs, int& frame) {
    double worst = 0;
    for (size_t i = 0; i < runs.front().size(); ++i) {
        double best = runs.front()[i];
        for (const auto& run : runs)
            best = std::min(best, run[i]);
        if (best > worst) {
            worst = best;
            frame = static_cast<int>(i);
        }
    }
    return worst;
}

struct Worst {
    explicit Worst(const char* n) : name(n) {}
    const char* name;
    double ms = 0;
    int level = 0;
    int frame = 0; ///< of the worst, 0 being the one with the button's call
    std::vector<double> all;
    void Add(const std::vector<std::vector<double>>& runs, int lv) {
        int at = 0;
        const double v = WorstFrame(runs, at);
        all.push_back(v);
        if (v > ms) {
            ms = v;
            level = lv;
            frame = at;
        }
    }
};

/// The game at `level`, played for a moment.
std::unique_ptr<App> Playing(int level) {
    auto app = StartGameScene(level);
    if (app) app->RunFor(0.5f);
    return app;
}

} // namespace

int main(int argc, char** argv) {
    return RunGameBenchmarks(argc, argv, "restart", [] {
        Worst restart("restart"), skip("skip"), next("next level"), win("win window"), play("plain play");
        int levels = 0;
        {
            auto app = Playing(1);
            levels = AssetCointainer::Instance() ? AssetCointainer::Instance()->LevelCount() : 0;
        }
        for (int level = 1; level <= levels; ++level) {
            std::vector<std::vector<double>> restarts, skips, wins, nexts, plays;
            for (int run = 0; run < kRuns; ++run) {
                {
                    auto app = Playing(level);
                    if (!app || !Game::Instance()) break;
                    // The same number of frames of play with nothing changing: the machine's floor.
                    plays.push_back(FrameTimes(*app, [] {}));
                    // After a crash, the game-over window open: RESTART, or SKIP after its video.
                    Game::Instance()->onCrash();
                    Game::Instance()->onGameOver();
                    app->RunFor(2.5f);
                    restarts.push_back(FrameTimes(*app, [] { UIProc::Instance()->onClickRestart(); }));
                    Game::Instance()->onCrash();
                    Game::Instance()->onGameOver();
                    app->RunFor(2.5f);
                    skips.push_back(FrameTimes(*app, [] { Game::Instance()->onSkip(); }));
                }
                {
                    auto app = Playing(level);
                    if (!app || !Game::Instance()) break;
                    // The win window's frames, while the next level is read and copied ahead.
                    wins.push_back(FrameTimes(*app, [] { Game::Instance()->onFinish(); }));
                    nexts.push_back(FrameTimes(*app, [] { UIProc::Instance()->onClickNext(); }));
                }
            }
            if (nexts.empty()) continue;
            restart.Add(restarts, level);
            skip.Add(skips, level);
            win.Add(wins, level);
            next.Add(nexts, level);
            play.Add(plays, level);
        }
        std::printf("worst frame of each, headless, over %d levels, each frame at its best of %d runs "
                    "(target < 1 ms)\n",
                    levels, kRuns);
        for (Worst* w : {&restart, &skip, &next, &win, &play}) {
            std::sort(w->all.begin(), w->all.end());
            const double median = w->all.empty() ? 0 : w->all[w->all.size() / 2];
            std::printf("%-11s worst %.2f ms (level %d, frame %d), median of the levels' worst %.2f ms\n",
                        w->name, w->ms, w->level, w->frame, median);
        }
    });
}
