#include "bots/LevelSolver.h"

#include "actors/Target.h"
#include "bots/LevelWorkers.h"
#include "bots/SolverGame.h"
#include "bots/SolverReport.h"
#include "bots/StageSearch.h"
#include "bots/TryPool.h"
#include "car/Hero.h"
#include "engine/app/App.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Preferences.h"
#include "engine/services/RemoteSettings.h"
#include "game/AimBand.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Shot = SolverGame::Shot;
using ScriptEvent = SolverGame::ScriptEvent;
constexpr int kFirstWait = SolverGame::kFirstWait;
/// `SolveLevel`'s steps return this while the level goes on.
constexpr int kGoOn = -1;

/// Writes all of `size` bytes to `fd`; false when it cannot.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

/// Everything that comes out of `fd` until it closes.
std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

/// Runs `body` in a forked copy of this process; its exit code. What the copy writes to the pipe
/// `fds` ends in `output`.
int InChild(const int fds[2], const std::function<int()>& body, std::string& output) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int code = body();
        close(fds[1]);
        _exit(code);
    }
    close(fds[1]);
    if (pid >= 0) output = ReadAll(fds[0]);
    close(fds[0]);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A throw-away data folder, so that solving never touches a player's files.
class ScratchData {
public:
    ScratchData() {
        m_path = std::filesystem::temp_directory_path() / ("arcpark-solve-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
        m_previous = DataDir::Path();
        DataDir::Set(m_path);
    }
    ~ScratchData() {
        DataDir::Set(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

/// Runs frames until stage `stage` takes a shot; false, with a message, when it never does.
bool WaitUntilReady(App& app, int level, int stage) {
    int frames = 0;
    while (!SolverGame::StageReady(stage) && frames++ < SolverGame::kReadyLimit)
        app.StepFrame(App::kHeadlessFrameTime);
    LevelController* controller = SolverGame::Controller();
    LevelPart* part = controller ? controller->CurrentPart() : nullptr;
    if (SolverGame::StageReady(stage) && part->m_target && part->m_hero) return true;
    std::fprintf(stderr, "arcpark: stage %d of level %d does not become ready for a shot\n", stage + 1,
                 level);
    return false;
}

/// The answer of the ready stage. Solving forks every try, so this process stays where the stage
/// began: when a try died without the libraries left out of the tries, it solves again with them.
StageSearch::Answer SearchStage(App& app, int level, int stage) {
    // The band is drawn for the player; the tries judge the shot by playing it out.
    if (auto* band = SolverGame::Controller()->CurrentPart()->GetSceneObject().GetComponent<AimBand>())
        band->SetEnabled(false);
    // Every press comes at least this late, so the tries fork from here.
    app.RunFrames(kFirstWait);
    TryPool::GatherIntoHugePages();
    StageSearch::Answer answer = StageSearch(app, level, stage, kFirstWait).Solve();
    if (!TryPool::CopyDiedWithoutLibraries()) return answer;
    std::fprintf(stderr,
                 "arcpark: level %d stage %d: a try died without the libraries left out of "
                 "the tries; solving the stage again with them\n",
                 level, stage + 1);
    TryPool::BringLibrariesBack();
    TryPool::GatherIntoHugePages();
    return StageSearch(app, level, stage, kFirstWait).Solve();
}

/// After the stage's answer: plays it (its events into `script`) when it parks, else goes on from
/// the continue a player would be offered there. kGoOn, or the level's exit code.
int GoOnFrom(App& app, int level, int stage, int stages, const StageSearch::Answer& answer,
             std::vector<ScriptEvent>& script) {
    if (answer.outcome.parks) {
        app.RunFrames(answer.shot.wait - kFirstWait);
        if (SolverGame::PlayShot(app, level, stage, answer.shot, false, &script).parks) return kGoOn;
        // A try and its replay start from the same state, so this does not happen.
        std::fprintf(stderr, "arcpark: level %d stage %d: the answer did not park when played\n", level,
                     stage + 1);
        return 1;
    }
    if (stage + 1 < stages) {
        // Later stages from the continue a player would be offered there.
        SolverGame::Controller()->m_index = stage + 1;
        Game::Instance()->LateContinue();
        app.StepFrame(App::kHeadlessFrameTime);
    }
    return kGoOn;
}

/// Writes the level's answers to `scriptPath` when one is asked for; the level's exit code.
int FinishScript(const std::string& scriptPath, int level, const std::vector<ScriptEvent>& script,
                 int result) {
    if (scriptPath.empty()) return result;
    if (result != 0)
        std::fprintf(stderr, "arcpark: %s: written, but it does not park every stage\n", scriptPath.c_str());
    std::string error;
    if (!SolverReport::WriteScript(scriptPath, level, script, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 1;
    }
    return result;
}

/// Plays level `level` through, solving each stage where it becomes ready. Its lines go to `fd`;
/// returns the exit code.
int SolveLevel(int level, int fd, const std::string& scriptPath) {
    Preferences::OpenInMemory();
    Stats::Reset();
    Stats::Instance().level(level);
    App app;
    std::string error;
    if (!SolverGame::Load(app, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 3;
    }
    app.StepFrame(App::kHeadlessFrameTime);
    LevelController* controller = SolverGame::Controller();
    if (!controller) {
        std::fprintf(stderr, "arcpark: the game scene loaded no level\n");
        return 3;
    }
    const int stages = controller->GetLevelParts();
    TryPool::StartLevel();
    std::vector<ScriptEvent> script;
    int result = 0;
    for (int stage = 0; stage < stages; ++stage) {
        if (!WaitUntilReady(app, level, stage)) return 3;
        const StageSearch::Answer answer = SearchStage(app, level, stage);
        std::string line;
        if (!SolverReport::StageLine(line, level, stage, answer)) result = 1;
        WriteAll(fd, line.data(), line.size());
        if (const int code = GoOnFrom(app, level, stage, stages, answer, script); code != kGoOn) return code;
    }
    return FinishScript(scriptPath, level, script, result);
}

/// In a copy of this process, so that every level starts from its untouched state: reads every
/// level (so that a broken one stops the solve at once with the file's own fault) and writes one
/// weight per level to `fd`. The exit code.
int WeighLevels(int fd) {
    App app;
    std::string error;
    if (!SolverGame::Load(app, error)) {
        std::fprintf(stderr, "arcpark: %s\n", error.c_str());
        return 3;
    }
    const AssetContainer* assets = AssetContainer::Instance();
    std::vector<int> weights;
    for (int i = 0; assets && i < assets->LevelCount(); ++i) {
        const auto prefab = assets->GetLevel(i, error);
        if (!prefab) {
            std::fprintf(stderr, "arcpark: %s\n", error.c_str());
            return 3;
        }
        weights.push_back(SolverGame::SolvingWeight(*prefab));
    }
    return WriteAll(fd, weights.data(), weights.size() * sizeof(int)) ? 0 : 1;
}

/// The weight of every shipped level, counted in a copy; kGoOn, or the exit code.
int ShippedWeights(std::vector<int>& weights) {
    int weightPipe[2];
    if (pipe(weightPipe) != 0) {
        std::fprintf(stderr, "arcpark: cannot start a solver process: %s\n", std::strerror(errno));
        return 1;
    }
    std::string weightText;
    const int loaded = InChild(
        weightPipe, [&] { return WeighLevels(weightPipe[1]); }, weightText);
    weights.resize(weightText.size() / sizeof(int));
    if (!weights.empty()) std::memcpy(weights.data(), weightText.data(), weights.size() * sizeof(int));
    if (loaded == 0 && !weights.empty()) return kGoOn;
    if (loaded == 0) std::fprintf(stderr, "arcpark: the game scene ships no levels\n");
    return loaded == 1 ? 1 : 3;
}

void PrintTotals(size_t levels, int jobs, std::chrono::steady_clock::time_point wallStart) {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
                       seconds(children.ru_stime);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("solved %zu level%s in %.2f s wall, %.2f s CPU, %d jobs\n", levels, levels == 1 ? "" : "s",
                wall, cpu, jobs);
    std::fflush(stdout);
}

} // namespace

LevelSolver::Outcome LevelSolver::Try(int level, int stage, const Drag& drag, std::string& error) {
    Outcome out;
    Stats::Instance().level(level);
    App app;
    Time::Reset();
    Input::Reset();
    if (!SolverGame::Load(app, error)) return out;
    app.StepFrame(App::kHeadlessFrameTime);
    LevelController* controller = SolverGame::Controller();
    if (!controller) {
        error = "the game scene loaded no level";
        return out;
    }
    if (stage >= controller->GetLevelParts()) {
        error = "level " + std::to_string(level) + " has no stage " + std::to_string(stage);
        return out;
    }
    if (stage > 0) {
        controller->m_index = stage;
        Game::Instance()->LateContinue();
    }
    for (int frames = 0; !SolverGame::StageReady(stage) && frames < SolverGame::kReadyLimit; ++frames)
        app.StepFrame(App::kHeadlessFrameTime);
    if (!SolverGame::StageReady(stage)) {
        error =
            "stage " + std::to_string(stage) + " of level " + std::to_string(level) + " never became ready";
        return out;
    }
    const int wait = static_cast<int>(std::lround(drag.wait * SolverGame::kFps));
    app.RunFrames(wait);
    // The press lands at the middle of the screen; only the horizontal distance counts.
    Shot shot{static_cast<int>(std::lround(drag.releaseX - drag.pressX)), wait, drag.withoutTraffic};
    return SolverGame::PlayShot(app, level, stage, shot, false, nullptr);
}

int LevelSolver::Run(const Options& options) {
    const auto wallStart = std::chrono::steady_clock::now();
    ScratchData scratch;
    // Forked copies get only the forking thread: no service may have a worker of its own running.
    // The game is proved with the built-in remote values.
    RemoteSettings::Shutdown();
    Prefab::SetReadAheadThreads(false);
    Preferences::OpenInMemory();
    const int jobs =
        options.jobs > 0 ? options.jobs : std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    if (!TryPool::Open(jobs)) {
        std::fprintf(stderr, "arcpark: cannot share work between processes: %s\n", std::strerror(errno));
        return 1;
    }
    std::vector<int> weights;
    if (const int code = ShippedWeights(weights); code != kGoOn) return code;
    const int levels = static_cast<int>(weights.size());
    if (options.level < 0 || options.level > levels) {
        std::fprintf(stderr, "arcpark: --level %d: the game ships levels 1 to %d\n", options.level, levels);
        return 2;
    }
    std::vector<Worker> workers;
    for (int n = options.level > 0 ? options.level : 1; n <= (options.level > 0 ? options.level : levels);
         ++n)
        workers.emplace_back().level = n;
    int result = 0;
    const auto solve = [&](int level, int fd) { return SolveLevel(level, fd, options.script); };
    if (!LevelWorkers(workers, weights, jobs, solve).Run(result)) return 1;
    TryPool::Close();
    PrintTotals(workers.size(), jobs, wallStart);
    return result;
}

int RunSolver(int level, int jobs, const std::string& script) {
    return LevelSolver::Run({level, jobs, script});
}
