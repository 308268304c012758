// Figures for the arcs: the car rebuilds its arcs every physics tick and the aiming preview
// samples 25 points of them every frame. Targets: a rebuild under 100 ns, a sample under 30 ns.
#include "car/Parabola3D.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ArcRebuild(benchmark::State& state) {
    Parabola3D arc;
    float side = 0;
    for (auto _ : state) {
        // The middle marker moves with the drag, so every rebuild sees new points.
        side += 0.001f;
        if (side > 3) side = -3;
        arc.Set(Vec3(0, 0, 0), Vec3(side, 0.5f, 20), Vec3(side * 0.5f, 0, 40));
        benchmark::DoNotOptimize(arc);
    }
}
BENCHMARK(BM_ArcRebuild);

void BM_ArcSample(benchmark::State& state) {
    Parabola3D arc(Vec3(0, 0, 0), Vec3(2, 0.5f, 20), Vec3(1, 0, 40));
    float at = 0;
    const float step = arc.Length / 24;
    for (auto _ : state) {
        Vec3 p = arc.GetPositionAtLength(at);
        benchmark::DoNotOptimize(p);
        at += step;
        if (at > arc.Length) at = 0;
    }
}
BENCHMARK(BM_ArcSample);

void BM_PreviewFrame_Rebuild25Samples(benchmark::State& state) {
    Parabola3D arc;
    float side = 0;
    for (auto _ : state) {
        side += 0.001f;
        if (side > 3) side = -3;
        arc.Set(Vec3(0, 0, 0), Vec3(side, 0, 20), Vec3(side * 0.5f, 0, 40));
        for (int i = 0; i < 25; ++i) {
            Vec3 p = arc.GetPositionAtLength(arc.Length * static_cast<float>(i) / 24.0f);
            benchmark::DoNotOptimize(p);
        }
    }
}
BENCHMARK(BM_PreviewFrame_Rebuild25Samples);

} // namespace

BENCHMARK_MAIN();
