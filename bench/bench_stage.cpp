// Figures for one frame of play on the heaviest stage of the shipped levels, game and physics only
// (headless, no rendering): every mover driving, the police chasing, every swing, spinner and
// blinking light working and the car in flight, beside the same stage with its actors taken away.
// The heaviest stage is found by timing the frames after the car's launch on every shipped stage;
// the old pick (flights of 20 frames or more only) is printed beside it. Target: under 0.2 ms per
// frame. `bench_stage --steady LEVEL STAGE FRAMES` plays only those frames, for callgrind.
#include "BenchGame.h"
#include "actors/Coin.h"
#include "actors/LightBlinking.h"
#include "actors/MoveBetweenPoints.h"
#include "actors/ObjectBlinking.h"
#include "actors/ObjectCollide.h"
#include "actors/Police.h"
#include "actors/PropsEffects.h"
#include "actors/QuaternionRotate.h"
#include "actors/Rotate.h"
#include "actors/Rotator.h"
#include "actors/StaticCar.h"
#include "car/Hero.h"
#include "engine/app/App.h"
#include "engine/input/Input.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr float kFrame = App::kHeadlessFrameTime;
constexpr float kPressX = 270, kPressY = 480;

int g_level = 1, g_stage = 0;

LevelController* Level() {
    return RunningLevel();
}

/// The game scene on a fresh player, continued at the given stage as after a crash.
std::unique_ptr<App> StartStage(int level, int stage) {
    return StartGameAtStage(level, stage, 0.4f);
}

template <class... T> size_t ActorCount(SceneObject& root) {
    return (root.GetComponentsInChildren<T>(true).size() + ...);
}
size_t Actors(SceneObject& root) {
    return ActorCount<MoveBetweenPoints, Police, Coin, LightBlinking, ObjectBlinking, ObjectCollide,
                      PropsEffects, QuaternionRotate, Rotate, Rotator, StaticCar>(root);
}
template <class... T> void HideAll(SceneObject& root) {
    (
        [&] {
            for (auto* c : root.GetComponentsInChildren<T>(true))
                c->GetSceneObject().SetActive(false);
        }(),
        ...);
}

/// The stage's car in flight, with its actors all moving or all taken away. Null when the car did
/// not take off.
struct Flight {
    std::unique_ptr<App> app;
    Hero* car = nullptr;
    std::vector<MoveBetweenPoints*> movers;

    bool Start(int level, int stage, bool withActors) {
        app = StartStage(level, stage);
        LevelPart* part = Level() ? Level()->CurrentPart() : nullptr;
        if (!app || !part) return false;
        SceneObject& root = part->GetSceneObject();
        if (withActors) {
            movers = root.GetComponentsInChildren<MoveBetweenPoints>();
            if (part->m_police) part->m_police->StartCar();
        } else {
            movers.clear();
            HideAll<MoveBetweenPoints, Police, Coin, LightBlinking, ObjectBlinking, ObjectCollide,
                    PropsEffects, QuaternionRotate, Rotate, Rotator, StaticCar>(root);
        }
        Input::FeedPointer(PointerAction::Down, kPressX, kPressY);
        app->RunFrames(3);
        Input::FeedPointer(PointerAction::Up, kPressX, kPressY);
        app->RunFor(0.15f);
        car = part->m_hero.Get();
        return car && car->m_isOnTrajectory;
    }
    bool Flying() const { return car && car->m_isOnTrajectory && !car->isCarStop; }
    /// One frame with every route follower switched on (gates stop themselves after each step).
    void Step() {
        for (MoveBetweenPoints* m : movers)
            m->m_isWorking = !m->isCrashed;
        app->StepFrame(kFrame);
    }
};

/// The median of up to `frames` frames from the car's launch at a stage; with `whileFlying`, only
/// while the car flies (the old rule), and the frames counted.
double MedianFrame(int level, int stage, int frames, bool whileFlying, int& counted, size_t& actors) {
    Flight f;
    counted = 0;
    if (!f.Start(level, stage, true)) return -1;
    actors = Actors(Level()->CurrentPart()->GetSceneObject());
    std::vector<double> times;
    while (static_cast<int>(times.size()) < frames && (!whileFlying || f.Flying())) {
        const auto t0 = std::chrono::steady_clock::now();
        f.Step();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    counted = static_cast<int>(times.size());
    if (times.empty()) return -1;
    std::nth_element(times.begin(), times.begin() + counted / 2, times.end());
    return times[static_cast<size_t>(counted / 2)];
}

std::string StageName(int level, int stage) {
    auto app = StartStage(level, stage);
    LevelPart* part = Level() ? Level()->CurrentPart() : nullptr;
    if (!part) return "?";
    return Level()->GetSceneObject().Name() + "/" + part->GetSceneObject().Name();
}

struct Candidate {
    int level = 0, stage = 0;
    double median = -1;
    size_t actors = 0;
};

/// The stage whose frames cost the most, over every shipped stage: the median of 40 frames from
/// the car's launch, whatever it meets. The five heaviest are timed twice more, each at its best,
/// so that a frame the machine took elsewhere does not decide. Beside it, the old pick: only
/// stages whose first flight lasts 20 frames, timed while the car flies.
void FindHeaviest() {
    const std::vector<int> stages = ShippedStageCounts();
    std::vector<Candidate> all;
    Candidate old;
    for (int level = 1; level <= static_cast<int>(stages.size()); ++level) {
        for (int stage = 0; stage < stages[static_cast<size_t>(level - 1)]; ++stage) {
            int counted = 0;
            size_t actors = 0;
            const double median = MedianFrame(level, stage, 40, false, counted, actors);
            if (median >= 0) all.push_back({level, stage, median, actors});
            const double flying = MedianFrame(level, stage, 40, true, counted, actors);
            if (counted >= 20 && flying > old.median) old = {level, stage, flying, actors};
        }
    }
    std::sort(all.begin(), all.end(),
              [](const Candidate& a, const Candidate& b) { return a.median > b.median; });
    all.resize(std::min<size_t>(all.size(), 5));
    for (Candidate& c : all) {
        for (int again = 0; again < 2; ++again) {
            int counted = 0;
            size_t actors = 0;
            c.median = std::min(c.median, MedianFrame(c.level, c.stage, 40, false, counted, actors));
        }
    }
    std::sort(all.begin(), all.end(),
              [](const Candidate& a, const Candidate& b) { return a.median > b.median; });
    if (all.empty()) return;
    const Candidate& heaviest = all.front();
    g_level = heaviest.level;
    g_stage = heaviest.stage;
    size_t scanned = 0;
    for (int n : stages)
        scanned += static_cast<size_t>(n);
    std::printf("heaviest of all %zu stages: level %d stage %d (%s), %zu actors, median frame %.1f us\n",
                scanned, heaviest.level, heaviest.stage + 1,
                StageName(heaviest.level, heaviest.stage).c_str(), heaviest.actors, heaviest.median * 1e6);
    std::printf(
        "  old pick (first flights of 20 frames or more, timed while flying): level %d stage %d (%s), "
        "%zu actors, median frame %.1f us\n",
        old.level, old.stage + 1, StageName(old.level, old.stage).c_str(), old.actors, old.median * 1e6);
    for (size_t i = 1; i < all.size(); ++i)
        std::printf("  next heaviest: level %d stage %d, %.1f us\n", all[i].level, all[i].stage + 1,
                    all[i].median * 1e6);
}

/// `frames` frames of aiming at a stage: the finger held and swaying, the preview drawn anew each
/// frame, the traffic driving. The frames a profiler counts (callgrind
/// --toggle-collect='*SteadyFrames*'), nothing else in between.
[[gnu::noinline]] void SteadyFrames(App& app, int frames) {
    for (int i = 0; i < frames; ++i) {
        const float sway = static_cast<float>(i % 60) / 60.0f * 80.0f - 40.0f;
        Input::FeedPointer(PointerAction::Move, kPressX + sway, kPressY);
        app.StepFrame(kFrame);
    }
}

void FlightFrames(benchmark::State& state, bool withActors) {
    Flight f;
    if (!f.Start(g_level, g_stage, withActors)) return state.SkipWithError("the car did not launch");
    int64_t frames = 0, flights = 1;
    for (auto _ : state) {
        if (!f.Flying()) {
            state.PauseTiming();
            f = Flight();
            const bool ok = f.Start(g_level, g_stage, withActors);
            ++flights;
            state.ResumeTiming();
            if (!ok) return state.SkipWithError("the car did not launch again");
        }
        f.Step();
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["flights"] = static_cast<double>(flights);
    state.counters["movers"] = static_cast<double>(f.movers.size());
}

void BM_BusyStageFlightFrame(benchmark::State& state) {
    FlightFrames(state, true);
}
void BM_EmptyStageFlightFrame(benchmark::State& state) {
    FlightFrames(state, false);
}

} // namespace

BENCHMARK(BM_EmptyStageFlightFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyStageFlightFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // --steady LEVEL STAGE FRAMES: only that many frames of aiming at that stage, for a profiler.
    if (argc == 5 && std::string(argv[1]) == "--steady") {
        const int level = std::atoi(argv[2]), stage = std::atoi(argv[3]) - 1, frames = std::atoi(argv[4]);
        return RunGameBenchmarks(1, argv, "stage-steady", [=] {
            auto app = StartStage(level, stage);
            LevelPart* part = Level() ? Level()->CurrentPart() : nullptr;
            if (!app || !part) {
                std::fprintf(stderr, "bench_stage: level %d stage %d does not start\n", level, stage + 1);
                return;
            }
            Input::FeedPointer(PointerAction::Down, kPressX, kPressY);
            app->RunFrames(30); // the aim settles
            SteadyFrames(*app, frames);
            std::printf("%d frames of aiming at level %d stage %d (%s)\n", frames, level, stage + 1,
                        part->IsReady() ? "the preview shown" : "not aiming");
        });
    }
    return RunGameBenchmarks(argc, argv, "stage", FindHeaviest);
}
