// Figures for the preferences store: one durable write (committed and synced before it returns),
// and a read. The target for a write is under 5 ms; the figure depends on the disk under the
// folder used (TMPDIR, else /tmp), which is printed first.
#include "engine/platform/Preferences.h"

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

void BM_PrefsSetIntDurable(benchmark::State& state) {
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Preferences::SetInt("num_coins2", ++value));
}
BENCHMARK(BM_PrefsSetIntDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrefsSetStringDurable(benchmark::State& state) {
    std::string mask(64, '0');
    int n = 0;
    for (auto _ : state) {
        mask[static_cast<size_t>(n++ % 64)] ^= 1;
        benchmark::DoNotOptimize(Preferences::SetString("shop_mask", mask));
    }
}
BENCHMARK(BM_PrefsSetStringDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrefsGetInt(benchmark::State& state) {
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
    if (!Preferences::Open(g_dir)) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Preferences::Close();
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
