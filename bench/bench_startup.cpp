// Start-up of the program to its first frame, headless, for three content folders side by side:
// the shipped one, a copy whose scene lists 300 distinct levels, and a copy that lists only the
// first level. Each start is a fresh process on a fresh player; the figures are medians of the
// wall time and of the peak resident memory. Targets: 300 levels / shipped <= 1.1 for both, and
// shipped / one level <= 1.1.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kRuns = 15;

json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

void WriteJson(const fs::path& file, const json& doc) {
    std::ofstream(file) << doc.dump(1);
}

/// The scene's list of level templates.
json& LevelList(json& scene) {
    for (json& root : scene["objects"]) {
        std::vector<json*> open{&root};
        while (!open.empty()) {
            json* node = open.back();
            open.pop_back();
            if (node->contains("components"))
                for (json& c : node->at("components"))
                    if (c.value("type", "") == "AssetContainer") return c.at("m_levels");
            if (node->contains("children"))
                for (json& child : node->at("children"))
                    open.push_back(&child);
        }
    }
    throw std::runtime_error("no AssetContainer in the game scene");
}

/// A copy of the shipped content whose scene lists `count` levels: the first `count` shipped
/// ones, or, past them, copies of them each moved a little so that no two files are alike.
fs::path MakeContent(const fs::path& shipped, const fs::path& dir, int count) {
    fs::copy(shipped, dir, fs::copy_options::recursive);
    json scene = ReadJson(dir / "scenes/game.json");
    json& levels = LevelList(scene);
    const json original = levels;
    levels = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string source = original[static_cast<size_t>(i) % original.size()];
        if (static_cast<size_t>(i) < original.size()) {
            levels.push_back(source);
            continue;
        }
        json level = ReadJson(dir / source);
        level["name"] = "Generated" + std::to_string(i + 1);
        json& position = level["position"];
        if (!position.is_array()) position = {0, 0, 0};
        position[0] = position[0].get<double>() + 0.001 * (i + 1);
        const std::string path = "levels/generated_" + std::to_string(i + 1) + ".json";
        WriteJson(dir / path, level);
        levels.push_back(path);
    }
    WriteJson(dir / "scenes/game.json", scene);
    return dir;
}

struct Start {
    double seconds = 0;
    double peakMb = 0;
};

/// One start of the program to its first frame on a fresh player.
Start RunOnce(const fs::path& program, const fs::path& content, const fs::path& data) {
    fs::remove_all(data);
    const std::string contentArg = content.string(), dataArg = data.string();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!getenv("BENCH_VERBOSE") && !freopen("/dev/null", "w", stderr)) _exit(126);
        execl(program.c_str(), "arcpark", "--headless", "--frames", "1", "--remote-settings", "", "--content",
              contentArg.c_str(), "--data-dir", dataArg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Start s;
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.peakMb =
        WIFEXITED(status) && WEXITSTATUS(status) == 0 ? static_cast<double>(usage.ru_maxrss) / 1024.0 : -1;
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path program = self.parent_path() / "arcpark";
    const fs::path shipped = ARCPARK_SOURCE_CONTENT_DIR;
    const fs::path work = fs::temp_directory_path() / ("arcpark-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(work);
    json shippedScene = ReadJson(shipped / "scenes/game.json");
    const int shippedLevels = static_cast<int>(LevelList(shippedScene).size());

    struct Config {
        std::string name;
        fs::path content;
        std::vector<double> seconds, peaks;
    };
    std::vector<Config> configs = {
        {"shipped (" + std::to_string(shippedLevels) + " levels)", shipped, {}, {}},
        {"300 levels", MakeContent(shipped, work / "many", 300), {}, {}},
        {"one level", MakeContent(shipped, work / "one", 1), {}, {}},
    };
    // Interleaved, so that a busy moment of the machine falls on every configuration alike.
    for (int run = 0; run < kRuns; ++run) {
        for (Config& c : configs) {
            const Start s = RunOnce(program, c.content, work / "data");
            if (s.peakMb < 0) {
                std::fprintf(stderr, "bench_startup: %s did not start (%s)\n", c.name.c_str(),
                             program.c_str());
                fs::remove_all(work, ec);
                return 1;
            }
            c.seconds.push_back(s.seconds);
            c.peaks.push_back(s.peakMb);
        }
    }
    std::printf("start-up to the first frame, headless, median of %d runs\n", kRuns);
    std::printf("%-22s %10s %12s\n", "content", "time ms", "peak MB");
    std::vector<double> time, peak;
    for (const Config& c : configs) {
        time.push_back(Median(c.seconds));
        peak.push_back(Median(c.peaks));
        std::printf("%-22s %10.1f %12.1f\n", c.name.c_str(), time.back() * 1e3, peak.back());
    }
    std::printf("300 levels / shipped:  time %.3f, peak %.3f (target <= 1.1)\n", time[1] / time[0],
                peak[1] / peak[0]);
    std::printf("shipped / one level:   time %.3f, peak %.3f (target <= 1.1)\n", time[0] / time[2],
                peak[0] / peak[2]);
    fs::remove_all(work, ec);
    return 0;
}
