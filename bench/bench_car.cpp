// Figures for one frame of play on the heaviest level, game and physics only (headless, no
// rendering): a frame while aiming (the preview's 25 flight samples and 25 ray casts, the
// car's physics tick) and a frame while the car drives its arc. Target: under 0.2 ms each.
#include "BenchGame.h"
#include "car/Hero.h"
#include "engine/app/App.h"
#include "engine/input/Input.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float kFrame = App::kHeadlessFrameTime;
constexpr float kPressX = 270, kPressY = 480; ///< clear of every button

/// The level with the most scene objects among the shipped ones, by its number from 1.
int HeaviestLevel(Scene& scene) {
    AssetContainer* assets = AssetContainer::Instance();
    int best = 1;
    size_t most = 0;
    for (int i = 0; assets && i < assets->LevelCount(); ++i) {
        const size_t before = scene.ObjectCount();
        std::string error;
        const auto level = assets->GetLevel(i, error);
        SceneObject* copy = level ? level->Instantiate() : nullptr;
        if (!copy) continue;
        const size_t count = scene.ObjectCount() - before;
        scene.DestroyImmediate(copy);
        if (count > most) {
            most = count;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

/// The game scene on a fresh player at the given level, past the input delay.
std::unique_ptr<App> StartGame(int level) {
    auto app = StartGameScene(level);
    if (app) app->RunFor(0.3f);
    return app;
}

Hero* CurrentCar() {
    Game* game = Game::Instance();
    LevelPart* part = game && game->m_levelController ? game->m_levelController->CurrentPart() : nullptr;
    return part ? part->m_hero.Get() : nullptr;
}

int g_level = 1;

void BM_AimingFrame(benchmark::State& state) {
    auto app = StartGame(g_level);
    if (!app) return state.SkipWithError("the game scene did not load");
    Input::FeedPointer(PointerAction::Down, kPressX, kPressY);
    app->RunFrames(3);
    Hero* car = CurrentCar();
    if (!car || !car->m_isReady) return state.SkipWithError("the stage is not aiming");
    float x = kPressX, dx = 2;
    for (auto _ : state) {
        // A finger sweeping side to side, so every frame bends the arc anew.
        x += dx;
        if (x > kPressX + 150 || x < kPressX - 150) dx = -dx;
        Input::FeedPointer(PointerAction::Move, x, kPressY);
        app->StepFrame(kFrame);
    }
    state.counters["car_ready"] = car->m_isReady ? 1 : 0;
}

void BM_FlightFrame(benchmark::State& state) {
    std::unique_ptr<App> app;
    Hero* car = nullptr;
    auto launch = [&] {
        app = StartGame(g_level);
        if (!app) return false;
        Input::FeedPointer(PointerAction::Down, kPressX, kPressY);
        app->RunFrames(3);
        Input::FeedPointer(PointerAction::Up, kPressX + 60, kPressY);
        app->RunFor(0.15f); // past the wait before the drive
        car = CurrentCar();
        return car && car->m_isOnTrajectory;
    };
    if (!launch()) return state.SkipWithError("the car did not launch");
    int64_t frames = 0;
    for (auto _ : state) {
        if (!car || !car->m_isOnTrajectory || car->isCarStop) {
            state.PauseTiming();
            car = nullptr;
            app.reset();
            const bool ok = launch();
            state.ResumeTiming();
            if (!ok) return state.SkipWithError("the car did not launch again");
        }
        app->StepFrame(kFrame);
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
}

} // namespace

BENCHMARK(BM_AimingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlightFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunGameBenchmarks(argc, argv, "car", [] {
        {
            auto app = StartGame(1);
            if (app) g_level = HeaviestLevel(app->GetScene());
        }
        std::printf("heaviest level: %d\n", g_level);
    });
}
