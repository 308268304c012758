// Figures for the engine core: one frame of many ticking objects, instantiating a prefab.
#include "engine/app/App.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"

#include <benchmark/benchmark.h>

namespace {

class Spinner : public Component {
public:
    float m_speed = 90; ///< degrees per second
    void Update() override { GetTransform().Rotate(Vec3(0, m_speed * Time::DeltaTime(), 0)); }
    static void Reflect(TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::m_speed); }
};
REGISTER_TYPE(Spinner);

void BM_FrameOf2000TickingObjects(benchmark::State& state) {
    App app;
    std::string error;
    app.Start(
        [](Scene& scene, std::string&) {
            for (int i = 0; i < 2000; ++i) scene.CreateObject("o")->AddComponent<Spinner>();
            return true;
        },
        error);
    for (auto _ : state) app.StepFrame(1.0f / 60);
}
BENCHMARK(BM_FrameOf2000TickingObjects)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
    App app;
    std::string error;
    app.Start([](Scene&, std::string&) { return true; }, error);
    for (auto _ : state) app.StepFrame(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_Instantiate50ObjectTree(benchmark::State& state) {
    App app;
    std::string error;
    app.Start([](Scene&, std::string&) { return true; }, error);
    Scene& scene = app.GetScene();
    // A template tree in a scene of its own, as prefabs are held.
    Scene templates(false);
    SceneObject* root = templates.CreateObject("root");
    Transform* parent = &root->GetTransform();
    for (int i = 0; i < 49; ++i) {
        SceneObject* o = templates.CreateObject("part", i % 7 == 0 ? &root->GetTransform() : parent);
        o->AddComponent<Spinner>();
        parent = &o->GetTransform();
    }
    for (auto _ : state) {
        SceneObject* copy = Instantiate(*root, Vec3(1, 2, 3), Math::Identity(), nullptr);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        scene.Destroy(copy);
        scene.FlushDestroys();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Instantiate50ObjectTree)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
