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
#include "engine/platform/Preferences.h"
#include "persistence/Stats.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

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
