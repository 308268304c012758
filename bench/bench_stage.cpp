// Figures for one frame of play on the busiest stage of the shipped levels, game and physics only
// (headless, no rendering): every mover, swing, spinner and blinking light working and the car
// in flight, beside the same stage with its actors taken away. Target: under 0.2 ms per frame.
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
#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Preferences.h"
#include "game/AssetCointainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

constexpr float kFrame = App::kHeadlessFrameTime;
constexpr float kPressX = 270, kPressY = 480;

int g_level = 1, g_stage = 0;

LevelController* Level() {
    Game* game = Game::Instance();
    return game ? game->m_levelController.Get() : nullptr;
}

/// The game scene on a fresh player, continued at the given stage as after a crash.
std::unique_ptr<App> StartStage(int level, int stage) {
    Stats::Reset();
    Input::Reset();
    Stats::Instance().level(level);
    Time::Reset();
    Time::UseSimulatedRealtime(true);
    auto app = std::make_unique<App>();
    std::string error;
    if (!app->Start(
            [](Scene& scene, std::string& e) { return SceneLoader::LoadScene("scenes/game.json", scene, e); },
            error))
        return nullptr;
    app->StepFrame(kFrame);
    if (stage > 0 && Level()) {
        Level()->m_index = stage;
        Game::Instance()->LateContinue();
    }
    app->RunFor(0.4f);
    return app;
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

/// The stage with the most actors, over every shipped level.
void FindBusiest() {
    auto app = StartStage(1, 0);
    AssetCointainer* assets = AssetCointainer::Instance();
    size_t most = 0;
    for (size_t i = 0; assets && i < assets->m_levels.size(); ++i) {
        SceneObject* copy = assets->m_levels[i] ? assets->m_levels[i]->Instantiate() : nullptr;
        if (!copy) continue;
        auto* level = copy->GetComponent<LevelController>();
        for (size_t s = 0; level && s < level->m_levelParts.size(); ++s) {
            const size_t n = Actors(level->m_levelParts[s]->GetSceneObject());
            if (n > most) {
                most = n;
                g_level = static_cast<int>(i) + 1;
                g_stage = static_cast<int>(s);
            }
        }
        app->GetScene().DestroyImmediate(copy);
    }
    std::printf("busiest stage: level %d stage %d, %zu actors\n", g_level, g_stage + 1, most);
}

void FlightFrames(benchmark::State& state, bool withActors) {
    std::unique_ptr<App> app;
    Hero* car = nullptr;
    auto launch = [&] {
        app = StartStage(g_level, g_stage);
        LevelPart* part = Level() ? Level()->CurrentPart() : nullptr;
        if (!app || !part) return false;
        if (!withActors) {
            HideAll<MoveBetweenPoints, Police, Coin, LightBlinking, ObjectBlinking, ObjectCollide,
                    PropsEffects, QuaternionRotate, Rotate, Rotator, StaticCar>(part->GetSceneObject());
        }
        Input::FeedPointer(PointerAction::Down, kPressX, kPressY);
        app->RunFrames(3);
        Input::FeedPointer(PointerAction::Up, kPressX, kPressY);
        app->RunFor(0.15f);
        car = part->m_hero.Get();
        return car && car->m_isOnTrajectory;
    };
    if (!launch()) return state.SkipWithError("the car did not launch");
    int64_t frames = 0, relaunches = 0;
    for (auto _ : state) {
        if (!car || !car->m_isOnTrajectory || car->isCarStop) {
            state.PauseTiming();
            car = nullptr;
            app.reset();
            const bool ok = launch();
            ++relaunches;
            state.ResumeTiming();
            if (!ok) return state.SkipWithError("the car did not launch again");
        }
        app->StepFrame(kFrame);
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["flights"] = static_cast<double>(relaunches + 1);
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
    const auto dir =
        std::filesystem::temp_directory_path() / ("arcpark-bench-stage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    DataDir::Set(dir);
    if (!Preferences::Open(dir)) return 1;
    AudioBackend::UseSilent();
    Log::SetQuiet(true);
    FindBusiest();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Prefab::ClearCache();
    Preferences::Close();
    DataDir::Set({});
    std::filesystem::remove_all(dir);
    return 0;
}
