// Figures for the effect queues: 1,000 animated objects with three effects each, one frame.
// Target: under 0.3 ms per frame.
#include "effects/EffectProc.h"
#include "effects/FxMoveTo.h"
#include "effects/FxRotate.h"
#include "effects/FxScale.h"
#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <benchmark/benchmark.h>

namespace {

void BuildAnimatedObjects(Scene& scene, int count) {
    for (int i = 0; i < count; ++i) {
        SceneObject* o = scene.CreateObject("prop");
        EffectProc* proc = EffectProc::GetProc(o);
        // Long enough to keep running through the whole measurement; a move and a turn run
        // beside a scale that closes the group.
        proc->AddEffect(std::make_unique<FxMoveTo>(Vec3(i, 5, 0), false, 1e6f, true));
        proc->AddEffect(std::make_unique<FxRotate>(FxRotate::Y, 0, 720, true, 1e6f, true));
        proc->AddEffect(std::make_unique<FxScale>(1.0f, 2.0f, 1e6f, false));
    }
}

void BM_FrameOf1000ObjectsWith3Effects(benchmark::State& state) {
    App app;
    std::string error;
    app.Start(
        [](Scene& scene, std::string&) {
            BuildAnimatedObjects(scene, 1000);
            return true;
        },
        error);
    app.StepFrame(1.0f / 60); // starts the queues
    for (auto _ : state)
        app.StepFrame(1.0f / 60);
}
BENCHMARK(BM_FrameOf1000ObjectsWith3Effects)->Unit(benchmark::kMicrosecond);

void BM_FrameOf1000ObjectsNoEffects(benchmark::State& state) {
    // The frame loop's own cost for the same number of objects, for comparison.
    App app;
    std::string error;
    app.Start(
        [](Scene& scene, std::string&) {
            for (int i = 0; i < 1000; ++i)
                EffectProc::GetProc(scene.CreateObject("prop"));
            return true;
        },
        error);
    for (auto _ : state)
        app.StepFrame(1.0f / 60);
}
BENCHMARK(BM_FrameOf1000ObjectsNoEffects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
