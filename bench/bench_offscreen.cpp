// Memory of a long offscreen run: the shipped game scene through the windowed runner with the
// offscreen video driver for 60 s of frames (3,600 at 60 per second), the process's resident
// size read every 600 frames. Target: at most 250 MB and flat.
#include "BenchGame.h"
#include "engine/app/App.h"
#include "engine/app/RunOptions.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneLoader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 3600;
constexpr int kSampleEvery = 600;

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::vector<double> g_samples;

/// Reads the resident size from inside the frame loop.
class ResidentProbe : public Component {
public:
    void Update() override {
        if (++m_frames % kSampleEvery == 0) g_samples.push_back(ResidentMegabytes());
    }

private:
    int m_frames = 0;
};

void BM_Offscreen60Seconds(benchmark::State& state) {
    for (auto _ : state) {
        g_samples.clear();
        App app;
        std::string error;
        bool ok = app.Start(
            [](Scene& scene, std::string& e) {
                if (!SceneLoader::LoadScene("scenes/game.json", scene, e)) return false;
                scene.CreateObject("resident probe")->AddComponent<ResidentProbe>();
                return true;
            },
            error);
        if (!ok) return state.SkipWithError(error.c_str());
        RunOptions options;
        options.frames = kFrames;
        if (RunWindowed(app, options) != 0) return state.SkipWithError("the windowed run failed");
    }
    if (g_samples.empty()) return state.SkipWithError("no samples");
    double peak = 0;
    for (size_t i = 0; i < g_samples.size(); ++i) {
        std::printf("  frame %5zu: %7.1f MB resident\n", (i + 1) * kSampleEvery, g_samples[i]);
        peak = std::max(peak, g_samples[i]);
    }
    state.counters["first_MB"] = g_samples.front();
    state.counters["last_MB"] = g_samples.back();
    state.counters["peak_MB"] = peak;
    // Growth per frame between the first and the last sample.
    state.counters["KB_per_frame"] = (g_samples.back() - g_samples.front()) * 1024.0 /
                                     static_cast<double>(kSampleEvery * (g_samples.size() - 1));
}
BENCHMARK(BM_Offscreen60Seconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return RunGameBenchmarks(argc, argv, "offscreen");
}
