// Figures for the preferences store: the writes of a won level as the frame pays for them, in
// the store's own mode (committed, synced by a background thread) beside syncing every write
// before it returns; one write of each kind, and a read. The synced figures depend on the disk
// under the folder used (TMPDIR, else /tmp), which is printed first.
#include "engine/services/Preferences.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
fs::path g_dir;

/// The store opened in `mode` for one benchmark, closed (and synced) after it.
struct OpenStore {
    explicit OpenStore(Preferences::SyncMode mode) {
        Preferences::SetSyncMode(mode);
        ok = Preferences::Open(g_dir);
    }
    ~OpenStore() {
        Preferences::Close();
        Preferences::SetSyncMode(Preferences::SyncMode::Background);
    }
    bool ok = false;
};

/// What the frame that wins a level writes: the next level and stage, the coins, the score.
void WinFrameWrites(int n) {
    Preferences::SetInt("curr_level", n);
    Preferences::SetInt("global_level", n);
    Preferences::SetInt("curr_stage", 0);
    Preferences::SetInt("num_coins2", 30 * n);
    Preferences::SetInt("best_scores", n);
}

void BM_WinFrameWrites(benchmark::State& state, Preferences::SyncMode mode) {
    OpenStore store(mode);
    if (!store.ok) {
        state.SkipWithError("cannot open the store");
        return;
    }
    int n = 0;
    for (auto _ : state)
        WinFrameWrites(++n);
    state.counters["writes"] = 5;
}
BENCHMARK_CAPTURE(BM_WinFrameWrites, background_sync, Preferences::SyncMode::Background)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WinFrameWrites, sync_every_write, Preferences::SyncMode::EveryWrite)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_PrefsSetInt(benchmark::State& state, Preferences::SyncMode mode) {
    OpenStore store(mode);
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Preferences::SetInt("num_coins2", ++value));
}
BENCHMARK_CAPTURE(BM_PrefsSetInt, background_sync, Preferences::SyncMode::Background)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PrefsSetInt, sync_every_write, Preferences::SyncMode::EveryWrite)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_PrefsSetString(benchmark::State& state) {
    OpenStore store(Preferences::SyncMode::Background);
    std::string mask(64, '0');
    int n = 0;
    for (auto _ : state) {
        mask[static_cast<size_t>(n++ % 64)] ^= 1;
        benchmark::DoNotOptimize(Preferences::SetString("shop_mask", mask));
    }
}
BENCHMARK(BM_PrefsSetString)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PrefsGetInt(benchmark::State& state) {
    OpenStore store(Preferences::SyncMode::Background);
    Preferences::SetInt("curr_level", 12);
    for (auto _ : state)
        benchmark::DoNotOptimize(Preferences::GetInt("curr_level", 1));
}
BENCHMARK(BM_PrefsGetInt)->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv) {
    std::string pattern = (fs::temp_directory_path() / "arcpark-bench-prefs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_dir = pattern;
    struct statfs fsInfo {};
    ::statfs(g_dir.c_str(), &fsInfo);
    std::printf("store: %s/prefs.db (filesystem type 0x%lx%s)\n", g_dir.c_str(),
                static_cast<unsigned long>(fsInfo.f_type),
                fsInfo.f_type == 0x01021994 ? ", tmpfs: no real sync" : "");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
