// Figures for drawing: a frame of 500 lit meshes and 60 interface elements at 540 × 960 in an
// offscreen window (Mesa's software GL here), and the engine's own CPU part of such a frame;
// frames of N identical props, each written with its own inline material as level files do,
// whose draw calls should grow by batches, not by N; and a frame of the shipped game at a day
// and a night level as its first stage is ready (ARCPARK_BENCH_CONTENT names another content
// folder, to compare the looks of two versions of the content).
#include "BenchGame.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Content.h"
#include "engine/data/SceneLoader.h"
#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UISystem.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <epoxy/gl.h>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 540, kHeight = 960;

/// One window, renderer and scene for every benchmark of the run.
struct Stage {
    AppWindow window;
    GLRenderer renderer;
    std::unique_ptr<Scene> scene;
    UIDrawList ui;
    std::string error;
    bool ok = false;

    Stage() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        AppWindow::Settings s;
        s.width = kWidth;
        s.height = kHeight;
        s.offscreen = true;
        s.vsync = false;
        if (!window.Open(s, error) || !renderer.Init(error)) return;
        Screen::Set(window.DrawableWidth(), window.DrawableHeight(), window.Dpi());
        scene = std::make_unique<Scene>(true);
        Scene::SetCurrent(scene.get());
        Build();
        ok = SceneLoader::LoadSceneText("bench-ui.json", Interface(), *scene, error);
    }

    void Build() {
        SceneObject* cam = scene->CreateObject("camera");
        cam->GetTransform().SetPosition({0, 36, -20});
        cam->GetTransform().SetEulerAngles({62, 0, 0});
        cam->AddComponent<Camera>();
        SceneObject* sun = scene->CreateObject("sun");
        sun->GetTransform().SetEulerAngles({50, -30, 0});
        sun->AddComponent<Light>();
        const MeshKind kinds[] = {MeshKind::Box, MeshKind::Sphere, MeshKind::Cylinder, MeshKind::Capsule,
                                  MeshKind::Cone};
        std::shared_ptr<Material> mats[8];
        for (int m = 0; m < 8; ++m) {
            mats[m] = std::make_shared<Material>(Shader::Find(m == 7 ? "Night" : "Day"));
            mats[m]->SetMainColor(
                Color(0.2f + 0.1f * static_cast<float>(m), 0.5f, 0.9f - 0.1f * static_cast<float>(m)));
        }
        for (int i = 0; i < 500; ++i) {
            SceneObject* o = scene->CreateObject("m" + std::to_string(i));
            o->GetTransform().SetPosition(
                {static_cast<float>(i % 16) * 1.1f - 8.25f, 0.5f, static_cast<float>(i / 16) * 1.1f - 12});
            auto* r = o->AddComponent<MeshRenderer>();
            r->SetMesh(kinds[i % 5], {1, 1, 1});
            r->SetSharedMaterial(mats[i % 8]);
        }
    }

    /// 30 rounded panels with a text on each: 60 elements.
    static std::string Interface() {
        std::string children;
        for (int i = 0; i < 30; ++i) {
            int col = i % 3, row = i / 3;
            std::string pos =
                "[" + std::to_string(20 + col * 170) + ", " + std::to_string(-20 - row * 90) + "]";
            if (!children.empty()) children += ",";
            children +=
                R"({"name": "panel)" + std::to_string(i) +
                R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                "pivot": [0, 1], "anchoredPosition": )" +
                pos +
                R"(, "sizeDelta": [160, 80]}, {"type": "Image", "color": [0, 0, 0, 0.4], "cornerRadius": 12}],
                "children": [{"name": "label", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Text", "text": "Level )" +
                std::to_string(i + 1) + R"(", "fontSize": 28, "alignment": "MiddleCenter"}]}]})";
        }
        return R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
            {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [540, 960]}],
            "children": [)" +
               children + "]}]}";
    }
};

Stage& TheStage() {
    static Stage* stage = new Stage;
    return *stage;
}

void Report(benchmark::State& state, const GLRenderer& r) {
    state.counters["meshes"] = r.LastFrame().meshesDrawn;
    state.counters["culled"] = r.LastFrame().meshesCulled;
    state.counters["uiQuads"] = r.LastFrame().uiQuads;
    state.counters["drawCalls"] = r.LastFrame().drawCalls;
}

/// The whole frame as the player waits for it: the interface list, the engine's preparation,
/// every GL call and the driver finishing the picture.
void BM_Frame500LitMeshes60Ui(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError(("no offscreen GL: " + s.error).c_str());
        return;
    }
    Camera* cam = Camera::Main(*s.scene);
    for (auto _ : state) {
        BuildUIDrawList(*s.scene, s.ui);
        s.renderer.Render(*s.scene, cam, kWidth, kHeight, &s.ui);
        glFinish();
    }
    Report(state, s.renderer);
}
BENCHMARK(BM_Frame500LitMeshes60Ui)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

/// The engine's own share of that frame, without the driver: the interface list and the
/// renderer's culling, sorting and vertex building.
void BM_EngineCpu500LitMeshes60Ui(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError(("no offscreen GL: " + s.error).c_str());
        return;
    }
    Camera* cam = Camera::Main(*s.scene);
    for (auto _ : state) {
        BuildUIDrawList(*s.scene, s.ui);
        s.renderer.Prepare(*s.scene, cam, kWidth, kHeight, &s.ui);
        benchmark::DoNotOptimize(s.ui.quads.data());
    }
    Report(state, s.renderer);
}
BENCHMARK(BM_EngineCpu500LitMeshes60Ui)->Unit(benchmark::kMicrosecond);

/// N boxes, each with the same inline material description, in a scene of their own.
std::string IdenticalProps(int n) {
    std::string objects = R"({"name": "camera", "position": [0, 40, -30], "rotation": [55, 0, 0],
        "components": [{"type": "Camera"}]}, {"name": "sun", "rotation": [50, -30, 0],
        "components": [{"type": "Light"}]})";
    for (int i = 0; i < n; ++i) {
        std::string pos = "[" + std::to_string((i % 40) - 20) + ", 0.5, " + std::to_string(i / 40 - 10) + "]";
        objects += R"(, {"name": "prop", "position": )" + pos +
                   R"(, "components": [{"type": "MeshRenderer", "mesh": "Box", "size": [0.8, 0.8, 0.8],
                   "material": {"shader": "Day", "color": [0.85, 0.4, 0.1]}}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

void BM_FrameOfIdenticalProps(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError(("no offscreen GL: " + s.error).c_str());
        return;
    }
    const int n = static_cast<int>(state.range(0));
    Scene scene(true);
    Scene* previous = Scene::Current();
    Scene::SetCurrent(&scene);
    std::string error;
    if (!SceneLoader::LoadSceneText("bench-props.json", IdenticalProps(n), scene, error)) {
        Scene::SetCurrent(previous);
        state.SkipWithError(error.c_str());
        return;
    }
    Camera* cam = Camera::Main(scene);
    for (auto _ : state) {
        s.renderer.Render(scene, cam, kWidth, kHeight, nullptr);
        glFinish();
    }
    Report(state, s.renderer);
    Scene::SetCurrent(previous);
}
BENCHMARK(BM_FrameOfIdenticalProps)
    ->Arg(100)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

/// A frame of the shipped game scene at `level`, 1.5 s after it starts: the stage, its props,
/// their shadows and lights, and the in-level display.
void BM_ShippedLevelFrame(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError(("no offscreen GL: " + s.error).c_str());
        return;
    }
    Scene* previous = Scene::Current();
    auto app = StartGameScene(static_cast<int>(state.range(0)));
    if (!app) {
        Scene::SetCurrent(previous);
        state.SkipWithError("the game scene does not load");
        return;
    }
    app->RunFor(1.5f);
    Scene& scene = app->GetScene();
    Camera* cam = Camera::Main(scene);
    UIDrawList ui;
    for (auto _ : state) {
        BuildUIDrawList(scene, ui);
        s.renderer.Render(scene, cam, kWidth, kHeight, &ui);
        glFinish();
    }
    Report(state, s.renderer);
    state.counters["blended"] = s.renderer.LastFrame().transparentItems;
    app.reset();
    Scene::SetCurrent(previous);
}
BENCHMARK(BM_ShippedLevelFrame)->Arg(2)->Arg(29)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    if (const char* content = std::getenv("ARCPARK_BENCH_CONTENT")) Content::SetRoot(content);
    return RunGameBenchmarks(argc, argv, "render");
}
