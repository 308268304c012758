#include "game/LevelSolver.h"

#include "actors/Target.h"
#include "car/Hero.h"
#include "engine/app/App.h"
#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Preferences.h"
#include "game/AssetCointainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr uint32_t kSeed = 7;
constexpr float kSettle = 0.4f;   ///< seconds from the (re)start to the press
constexpr float kAim = 0.5f;      ///< seconds the finger is held on the drag
constexpr float kToCheck = 1.15f; ///< seconds from the release to just before the parking check
constexpr int kSteps = 24;        ///< drag steps to either side across the screen width

/// A throw-away data folder, so that solving never touches a player's progress.
class ScratchData {
public:
    ScratchData() {
        m_path = std::filesystem::temp_directory_path() / ("arcpark-solve-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
        m_previous = DataDir::Path();
        DataDir::Set(m_path);
    }
    ~ScratchData() {
        Stats::Reset();
        Preferences::Close();
        DataDir::Set(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    /// A fresh player at level `level`.
    void FreshPlayer(int level) const {
        Stats::Reset();
        Preferences::Close();
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path, ec);
        Preferences::Open(m_path);
        Stats::Instance().level(level);
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

ScratchData* s_scratch = nullptr;

bool LoadGame(App& app, std::string& error) {
    Time::Reset();
    Time::UseSimulatedRealtime(true);
    Random::Seed(kSeed);
    Input::Reset();
    return app.Start(
        [](Scene& scene, std::string& err) { return SceneLoader::LoadScene("scenes/game.json", scene, err); },
        error);
}

} // namespace

int LevelSolver::LevelCount(std::string& error) {
    App app;
    if (!LoadGame(app, error)) return -1;
    const AssetCointainer* assets = AssetCointainer::Instance();
    return assets ? static_cast<int>(assets->m_levels.size()) : 0;
}

LevelSolver::Outcome LevelSolver::Try(int level, int stage, const Drag& drag, std::string& error) {
    Outcome out;
    if (s_scratch)
        s_scratch->FreshPlayer(level);
    else
        Stats::Instance().level(level);
    App app;
    if (!LoadGame(app, error)) return out;
    app.StepFrame(App::kHeadlessFrameTime);
    Game* game = Game::Instance();
    if (!game || !game->m_levelController) {
        error = "the game scene loaded no level";
        return out;
    }
    if (stage >= game->m_levelController->GetLevelParts()) {
        error = "level " + std::to_string(level) + " has no stage " + std::to_string(stage);
        return out;
    }
    if (stage > 0) {
        // The continue after a crash: a fresh copy of the level that starts at this stage.
        game->m_levelController->m_index = stage;
        game->LateContinue();
    }
    app.RunFor(kSettle);
    Input::FeedPointer(PointerAction::Down, drag.pressX, drag.pressY);
    app.StepFrame(App::kHeadlessFrameTime);
    app.StepFrame(App::kHeadlessFrameTime);
    Input::FeedPointer(PointerAction::Move, drag.releaseX, drag.pressY);
    app.RunFor(kAim);
    Input::FeedPointer(PointerAction::Up, drag.releaseX, drag.pressY);
    app.RunFor(kToCheck);

    LevelController* controller = game->m_levelController.Get();
    LevelPart* part = controller ? controller->CurrentPart() : nullptr;
    if (!part || !part->m_target || !part->m_hero) {
        error =
            "stage " + std::to_string(stage) + " of level " + std::to_string(level) + " has no car or target";
        return out;
    }
    out.valid = true;
    out.distance = glm::distance(part->GetCarPosition(), part->m_target->GetTransform().Position());
    out.crashed = part->IsCarCrashed();
    out.parks = !out.crashed && out.distance < game->m_accuracy;
    return out;
}

LevelSolver::StageResult LevelSolver::Solve(int level, int stage, std::string& error) {
    StageResult best;
    best.level = level;
    best.stage = stage;
    const float w = static_cast<float>(Screen::Width());
    const float h = static_cast<float>(Screen::Height());
    bool first = true;
    for (int i = 0; i <= 2 * kSteps; ++i) {
        // 0, +1, -1, +2, -2 ...: the gentlest bend that works is the one a player finds first.
        const int k = (i + 1) / 2 * (i % 2 == 1 ? 1 : -1);
        Drag drag{w / 2, h / 2, w / 2 + w * 0.5f * static_cast<float>(k) / static_cast<float>(kSteps)};
        Outcome o = Try(level, stage, drag, error);
        if (!o.valid) return best;
        const bool closer = !o.crashed && (best.outcome.crashed || o.distance < best.outcome.distance);
        if (first || closer) {
            best.drag = drag;
            best.outcome = o;
            first = false;
        }
        if (o.parks) break;
    }
    return best;
}

int LevelSolver::Run(int level) {
    ScratchData scratch;
    s_scratch = &scratch;
    std::string error;
    scratch.FreshPlayer(1);
    const int count = LevelCount(error);
    if (count <= 0) {
        std::fprintf(stderr, "arcpark: %s\n", count < 0 ? error.c_str() : "the game scene ships no levels");
        s_scratch = nullptr;
        return 3; // broken content
    }
    if (level < 0 || level > count) {
        std::fprintf(stderr, "arcpark: --level %d: the game ships levels 1 to %d\n", level, count);
        s_scratch = nullptr;
        return 2;
    }
    int result = 0;
    for (int n = level > 0 ? level : 1; n <= (level > 0 ? level : count); ++n) {
        for (int stage = 0;; ++stage) {
            StageResult r = Solve(n, stage, error);
            if (!r.outcome.valid) {
                if (stage == 0 || error.find("has no stage") == std::string::npos) {
                    std::fprintf(stderr, "arcpark: %s\n", error.c_str());
                    result = 3; // broken content
                }
                error.clear();
                break;
            }
            std::printf("level %d stage %d: press %.0f,%.0f release %.0f (drag %+.0f px) distance %.2f %s\n",
                        n, stage + 1, r.drag.pressX, r.drag.pressY, r.drag.releaseX,
                        r.drag.releaseX - r.drag.pressX, r.outcome.distance,
                        r.outcome.parks ? "parks" : (r.outcome.crashed ? "CRASHES" : "MISSES"));
            std::fflush(stdout);
            if (!r.outcome.parks && result == 0) result = 1;
        }
    }
    s_scratch = nullptr;
    return result;
}

int RunSolver(int level) {
    return LevelSolver::Run(level);
}
