// Figures for one frame of play on the heaviest stage of the shipped levels, game and physics only
// (headless, no rendering): every mover driving, the police chasing, every swing, spinner and
// blinking light working and the car in flight, beside the same stage with its actors taken away.
// The heaviest stage is found by timing a flight on every stage. Target: under 0.2 ms per frame.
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
#include "game/AssetCointainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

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

/// The stage whose flight frames cost the most, over every shipped level.
void FindHeaviest() {
    const std::vector<int> stages = ShippedStageCounts();
    double worst = -1;
    size_t actors = 0;
    for (int level = 1; level <= static_cast<int>(stages.size()); ++level) {
        for (int stage = 0; stage < stages[static_cast<size_t>(level - 1)]; ++stage) {
            Flight f;
            if (!f.Start(level, stage, true)) continue;
            const size_t n = Actors(Level()->CurrentPart()->GetSceneObject());
            // The median frame of the flight, so that a frame the machine stole does not decide.
            std::vector<double> times;
            while (times.size() < 40 && f.Flying()) {
                const auto t0 = std::chrono::steady_clock::now();
                f.Step();
                times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
            const int frames = static_cast<int>(times.size());
            if (frames == 0) continue;
            std::nth_element(times.begin(), times.begin() + frames / 2, times.end());
            const double perFrame = times[static_cast<size_t>(frames / 2)];
            if (frames >= 20 && perFrame > worst) {
                worst = perFrame;
                actors = n;
                g_level = level;
                g_stage = stage;
            }
        }
    }
    std::printf("heaviest stage: level %d stage %d, %zu actors (median frame %.1f us while searching)\n",
                g_level, g_stage + 1, actors, worst * 1e6);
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
    return RunGameBenchmarks(argc, argv, "stage", FindHeaviest);
}
