#pragma once
// What the benchmarks that run the shipped game share: a player of their own and a main that
// keeps the machine's saves untouched.
#include "engine/app/App.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Preferences.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "persistence/Stats.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

/// The game scene started on a fresh player at `level`, before its first frame; null when it
/// does not load.
inline std::unique_ptr<App> StartGameScene(int level) {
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
    return app;
}

/// The level controller of the running game, or null.
inline LevelController* RunningLevel() {
    Game* game = Game::Instance();
    return game ? game->m_levelController.Get() : nullptr;
}

/// The game scene on a fresh player, continued at `stage` of `level` as after a crash and run on
/// for `seconds`; null when it does not load.
inline std::unique_ptr<App> StartGameAtStage(int level, int stage, float seconds) {
    auto app = StartGameScene(level);
    if (!app) return nullptr;
    app->StepFrame(App::kHeadlessFrameTime);
    if (stage > 0 && RunningLevel()) {
        RunningLevel()->m_index = stage;
        Game::Instance()->LateContinue();
    }
    app->RunFor(seconds);
    return app;
}

/// How many stages each shipped level has, in play order.
inline std::vector<int> ShippedStageCounts() {
    std::vector<int> stages;
    auto app = StartGameScene(1);
    AssetContainer* assets = AssetContainer::Instance();
    for (int i = 0; assets && i < assets->LevelCount(); ++i) {
        std::string error;
        const auto level = assets->GetLevel(i, error);
        const auto* controller = level ? level->Root().GetComponent<LevelController>() : nullptr;
        stages.push_back(controller ? static_cast<int>(controller->m_levelParts.size()) : 0);
    }
    return stages;
}

/// Runs the registered benchmarks with a data folder of their own, silent audio and a quiet log;
/// `prepare` runs first, once the store is open.
inline int RunGameBenchmarks(int argc, char** argv, const std::string& name,
                             const std::function<void()>& prepare = {}) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("arcpark-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    DataDir::Set(dir);
    if (!Preferences::Open(dir)) return 1;
    AudioBackend::UseSilent();
    Log::SetQuiet(true);
    if (prepare) prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Prefab::ClearCache();
    Preferences::Close();
    DataDir::Set({});
    std::filesystem::remove_all(dir);
    return 0;
}
