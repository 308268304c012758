// Figures for analytics delivery as the frame pays for it: one event through the main facade
// (two sinks, so two lines in the files and two rows queued on disk) with delivery on, beside the
// same with the files only. ARCPARK_ANALYTICS_URL names a store to deliver to (scripts/analytics-server);
// without it the sender posts to a loopback port where nothing listens and keeps retrying, which
// the main thread must not feel. bench/analytics-pipeline measures the store's side.
#include "engine/platform/DataDir.h"
#include "engine/services/EventOutbox.h"
#include "engine/services/EventQueue.h"
#include "engine/services/Preferences.h"
#include "persistence/Stats.h"
#include "services/Analytics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
fs::path g_dir;
std::string g_url;

void BM_LogOneEvent(benchmark::State& state, bool delivering) {
    const fs::path folder = g_dir / (delivering ? "delivering" : "files");
    fs::create_directories(folder);
    DataDir::Set(folder);
    Preferences::Open(folder);
    Stats::Reset();
    EventOutbox::Start(delivering ? g_url : "");
    Stats::Instance(); // the first start is stored before the figures
    int n = 0;
    for (auto _ : state)
        Analytics::SendEvent("STAGE_COMPL", "level", 3, "stage", ++n % 4, "global", 9);
    const auto counters = EventOutbox::Counters();
    EventOutbox::Shutdown(std::chrono::seconds(delivering ? 5 : 0));
    state.counters["rows_sent"] = static_cast<double>(counters.sentLines);
    Preferences::Close();
    Stats::Reset();
}
/// The durable part alone: one typical row into the queue on disk. No sender makes segments ready
/// ahead here, so this also pays for writing each segment's room.
void BM_QueueOneRow(benchmark::State& state) {
    std::string error;
    EventQueue queue(g_dir / "queue", {}, error);
    const std::string row =
        R"({"event_id":"0123456789abcdef0123456789abcdef-12345","install_id":)"
        R"("0123456789abcdef0123456789abcdef","session_id":"0123456789abcdef","seq":12345,)"
        R"("time":1798243518,"sink":"engine","event":"STAGE_COMPL","level":3,"stage":1,)"
        R"("build":"0.1.0","platform":"linux","params":"{\"level\":3,\"stage\":1,\"global\":9,\"day\":0}"})";
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.Append(row));
}
BENCHMARK(BM_QueueOneRow)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_CAPTURE(BM_LogOneEvent, delivering, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LogOneEvent, files_only, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    std::string pattern = (fs::temp_directory_path() / "arcpark-bench-analytics-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_dir = pattern;
    const char* url = std::getenv("ARCPARK_ANALYTICS_URL");
    g_url = url && *url ? url : "http://127.0.0.1:9"; // the discard port: nothing answers
    std::printf("delivering to %s%s; goal: at most 5 us per event on the main thread\n", g_url.c_str(),
                url && *url ? "" : " (no store: ARCPARK_ANALYTICS_URL unset)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
