// Figures for the engine core: one frame of many ticking objects; a headless frame of a scene
// of 3,200 props that never tick (scenery: a static box collider and a child mesh each), active
// and inactive (target: 150 µs); instantiating a prefab; tearing 3,200 props down.
#include "engine/app/App.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"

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
            for (int i = 0; i < 2000; ++i)
                scene.CreateObject("o")->AddComponent<Spinner>();
            return true;
        },
        error);
    for (auto _ : state)
        app.StepFrame(1.0f / 60);
}
BENCHMARK(BM_FrameOf2000TickingObjects)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
    App app;
    std::string error;
    app.Start([](Scene&, std::string&) { return true; }, error);
    for (auto _ : state)
        app.StepFrame(1.0f / 60);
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

/// Scenery as levels hold it: a static box collider on the root, the mesh on a child.
SceneObject* MakeProp(Scene& templates) {
    SceneObject* root = templates.CreateObject("prop");
    root->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    SceneObject* mesh = templates.CreateObject("mesh", &root->GetTransform());
    mesh->AddComponent<MeshRenderer>()->SetMesh(MeshKind::Box, {1, 1, 1});
    return root;
}

void AddProps(const SceneObject& prop, int count, bool active) {
    for (int i = 0; i < count; ++i) {
        Vec3 at(static_cast<float>(i % 80) * 2.0f, 0, static_cast<float>(i / 80) * 2.0f);
        SceneObject* copy = Instantiate(prop, at, Math::Identity(), nullptr);
        if (!active) copy->SetActive(false);
    }
}

/// Argument: 1 for active props, 0 for inactive ones.
void BM_FrameWith3200Props(benchmark::State& state) {
    const bool active = state.range(0) != 0;
    Scene templates(false);
    SceneObject* prop = MakeProp(templates);
    App app;
    std::string error;
    app.Start(
        [&](Scene&, std::string&) {
            AddProps(*prop, 3200, active);
            return true;
        },
        error);
    app.RunFrames(3); // the first frames build the colliders
    for (auto _ : state)
        app.StepFrame(1.0f / 60);
    state.counters["objects"] = static_cast<double>(app.GetScene().ObjectCount());
}
BENCHMARK(BM_FrameWith3200Props)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

/// A level's end: every prop destroyed at once and flushed at the end of the frame.
void BM_Teardown3200Props(benchmark::State& state) {
    Scene templates(false);
    SceneObject* prop = MakeProp(templates);
    App app;
    std::string error;
    app.Start([](Scene&, std::string&) { return true; }, error);
    Scene& scene = app.GetScene();
    for (auto _ : state) {
        state.PauseTiming();
        SceneObject* level = scene.CreateObject("level");
        for (int i = 0; i < 3200; ++i) {
            Vec3 at(static_cast<float>(i % 80) * 2.0f, 0, static_cast<float>(i / 80) * 2.0f);
            Instantiate(*prop, at, Math::Identity(), &level->GetTransform());
        }
        app.StepFrame(1.0f / 60); // colliders built
        state.ResumeTiming();
        scene.Destroy(level);
        scene.FlushDestroys();
    }
}
BENCHMARK(BM_Teardown3200Props)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
