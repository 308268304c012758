// Figures for a frame of aiming (headless, game and physics only): the finger moving every frame,
// so the stage lays its preview and its band (the car's run swept against the stage) anew each
// frame, on the stage whose band costs the most of the shipped levels, beside the same frames
// with the band switched off. Also the frame of the first press, when the band's pieces are made.
// Target: a frame of aiming well under 1 ms.
#include "BenchGame.h"
#include "car/Hero.h"
#include "engine/input/Input.h"
#include "game/AimBand.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr float kFrame = App::kHeadlessFrameTime;
constexpr float kPressX = 270, kPressY = 480;

int g_level = 1, g_stage = 0;

LevelController* Level() {
    return RunningLevel();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// The game continued at a stage as after a crash, the finger down: aiming.
struct Aim {
    std::unique_ptr<App> app;
    AimBand* band = nullptr;
    int frame = 0;
    double pressFrame = 0; ///< seconds: the frame that took the press

    bool Start(int level, int stage, bool withBand) {
        app = StartGameAtStage(level, stage, 0.6f);
        if (!app) return false;
        LevelPart* part = Level() ? Level()->CurrentPart() : nullptr;
        if (!part || !part->m_isPartActive) return false;
        band = part->GetComponent<AimBand>();
        if (band && !withBand) band->SetEnabled(false);
        Input::FeedPointer(PointerAction::Down, kPressX, kPressY);
        const auto t0 = std::chrono::steady_clock::now();
        app->StepFrame(kFrame);
        pressFrame = Seconds(t0);
        return part->m_isReady;
    }
    /// One frame with the finger a little further on: the arc moves, the band is laid again.
    void Step() {
        const float drag = static_cast<float>((frame++ % 120) - 60);
        Input::FeedPointer(PointerAction::Move, kPressX + drag, kPressY);
        app->StepFrame(kFrame);
    }
};

/// The stage whose aiming frames cost the most, over every shipped level.
void FindHeaviest() {
    const std::vector<int> stages = ShippedStageCounts();
    double worst = -1, worstPress = 0, pressWorst = 0;
    int pressLevel = 1, pressStage = 0;
    for (int level = 1; level <= static_cast<int>(stages.size()); ++level) {
        for (int stage = 0; stage < stages[static_cast<size_t>(level - 1)]; ++stage) {
            Aim a;
            if (!a.Start(level, stage, true)) continue;
            if (a.pressFrame > pressWorst) {
                pressWorst = a.pressFrame;
                pressLevel = level;
                pressStage = stage;
            }
            std::vector<double> times;
            for (int i = 0; i < 40; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                a.Step();
                times.push_back(Seconds(t0));
            }
            // The median, so that a frame the machine stole does not decide.
            std::nth_element(times.begin(), times.begin() + 20, times.end());
            if (times[20] > worst) {
                worst = times[20];
                worstPress = a.pressFrame;
                g_level = level;
                g_stage = stage;
            }
        }
    }
    std::printf("heaviest aiming stage: level %d stage %d (median frame %.1f us, its first press %.1f us)\n",
                g_level, g_stage + 1, worst * 1e6, worstPress * 1e6);
    std::printf("slowest first press: level %d stage %d, %.1f us\n", pressLevel, pressStage + 1,
                pressWorst * 1e6);
}

void AimFrames(benchmark::State& state, bool withBand) {
    Aim a;
    if (!a.Start(g_level, g_stage, withBand)) return state.SkipWithError("the stage did not take the press");
    for (auto _ : state)
        a.Step();
    state.counters["steps"] =
        a.band && withBand ? static_cast<double>(a.band->Prediction().Steps().size()) : 0;
}

void BM_AimFrameWithBand(benchmark::State& state) {
    AimFrames(state, true);
}
void BM_AimFrameWithoutBand(benchmark::State& state) {
    AimFrames(state, false);
}

} // namespace

BENCHMARK(BM_AimFrameWithoutBand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AimFrameWithBand)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunGameBenchmarks(argc, argv, "aim", FindHeaviest);
}
