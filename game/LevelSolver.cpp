#include "game/LevelSolver.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/QuaternionRotate.h"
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
    if (!assets) return 0;
    // The game reads a level only when it is played; a solve reads them all, so that a broken
    // one stops it at once with the file's own fault.
    for (int i = 0; i < assets->LevelCount(); ++i) {
        if (!assets->GetLevel(i, error)) return -1;
    }
    return assets->LevelCount();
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
    if (drag.withoutTraffic) {
        if (LevelPart* part = game->m_levelController ? game->m_levelController->CurrentPart() : nullptr) {
            SceneObject& root = part->GetSceneObject();
            for (auto* mover : root.GetComponentsInChildren<MoveBetweenPoints>(true))
                mover->GetSceneObject().SetActive(false);
            for (auto* swing : root.GetComponentsInChildren<QuaternionRotate>(true))
                swing->GetSceneObject().SetActive(false);
        }
    }
    app.RunFor(drag.wait);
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

namespace {

/// The drags to try, gentlest bend first: 0, +1, -1, +2, -2 ... steps.
LevelSolver::Drag NthDrag(int i) {
    const float w = static_cast<float>(Screen::Width());
    const float h = static_cast<float>(Screen::Height());
    const int k = (i + 1) / 2 * (i % 2 == 1 ? 1 : -1);
    LevelSolver::Drag drag;
    drag.pressX = w / 2;
    drag.pressY = h / 2;
    drag.releaseX = w / 2 + w * 0.5f * static_cast<float>(k) / static_cast<float>(kSteps);
    return drag;
}

/// Whether the stage has anything that moves on its own: its timing then matters.
bool HasTraffic(int level, int stage) {
    std::string error;
    if (s_scratch)
        s_scratch->FreshPlayer(level);
    else
        Stats::Instance().level(level);
    App app;
    if (!LoadGame(app, error)) return false;
    app.StepFrame(App::kHeadlessFrameTime);
    Game* game = Game::Instance();
    LevelController* controller = game ? game->m_levelController.Get() : nullptr;
    if (!controller || stage >= controller->GetLevelParts()) return false;
    SceneObject& root = controller->m_levelParts[static_cast<size_t>(stage)]->GetSceneObject();
    return !root.GetComponentsInChildren<MoveBetweenPoints>(true).empty() ||
           !root.GetComponentsInChildren<QuaternionRotate>(true).empty();
}

} // namespace

LevelSolver::StageResult LevelSolver::Solve(int level, int stage, std::string& error) {
    StageResult best;
    best.level = level;
    best.stage = stage;
    best.timed = HasTraffic(level, stage);
    bool first = true;
    StageResult lucky;
    for (int i = 0; i <= 2 * kSteps; ++i) {
        Drag drag = NthDrag(i);
        drag.withoutTraffic = best.timed;
        Outcome o = Try(level, stage, drag, error);
        if (!o.valid) return best;
        const bool closer = !o.crashed && (best.outcome.crashed || o.distance < best.outcome.distance);
        if (first || closer) {
            best.drag = drag;
            best.outcome = o;
            first = false;
        }
        if (!o.parks) continue;
        if (!best.timed) return best;
        // The drag parks once the traffic is taken away. With it running: press times from the
        // moment the stage is ready, until a run of them that park is a fair window long, then on
        // to the end of that run and to a press time that does not park, which shows the timing
        // matters.
        int run = 0;
        float runStart = 0;
        float missAt = -1;
        Outcome missOutcome;
        StageResult fair;
        bool haveFair = false, luckyHere = false;
        for (float wait = Drag().wait; wait <= kLongestWait + 1e-3f; wait += kWaitStep) {
            Drag timed = drag;
            timed.withoutTraffic = false;
            timed.wait = wait;
            Outcome t = Try(level, stage, timed, error);
            if (!t.valid) return best;
            if (!t.parks) {
                if (missAt < 0) {
                    missAt = wait;
                    missOutcome = t;
                }
                if (haveFair) break;
                run = 0;
                continue;
            }
            if (run++ == 0) runStart = wait;
            if (haveFair) {
                fair.window = static_cast<float>(run) * kWaitStep;
                continue;
            }
            StageResult r = best;
            r.drag = timed;
            r.drag.wait = runStart;
            r.outcome = t;
            r.window = static_cast<float>(run) * kWaitStep;
            if (r.window >= kFairWindow - 1e-3f) {
                fair = r;
                haveFair = true;
                continue;
            }
            if (!lucky.outcome.parks) {
                lucky = r;
                luckyHere = true;
            }
        }
        if (luckyHere) {
            lucky.missAt = missAt;
            lucky.missOutcome = missOutcome;
        }
        if (haveFair) {
            fair.missAt = missAt;
            fair.missOutcome = missOutcome;
            return fair;
        }
    }
    if (lucky.outcome.parks) {
        lucky.lucky = true;
        return lucky;
    }
    if (best.timed) best.outcome.parks = false; // parked only without the traffic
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
            std::string timing;
            if (r.timed) {
                char buf[160];
                if (r.missAt >= 0)
                    std::snprintf(
                        buf, sizeof buf,
                        " press at %.2f s (parks for %.2f s of press times; pressed at %.2f s it %s)",
                        r.drag.wait, r.window, r.missAt, r.missOutcome.crashed ? "crashes" : "misses");
                else
                    std::snprintf(buf, sizeof buf, " press at %.2f s (parks whenever pressed)", r.drag.wait);
                timing = buf;
            }
            const char* verdict = r.lucky             ? "parks only by luck"
                                  : r.outcome.parks   ? "parks"
                                  : r.outcome.crashed ? "CRASHES"
                                                      : "MISSES";
            std::printf(
                "level %d stage %d: press %.0f,%.0f release %.0f (drag %+.0f px)%s distance %.2f %s\n", n,
                stage + 1, r.drag.pressX, r.drag.pressY, r.drag.releaseX, r.drag.releaseX - r.drag.pressX,
                timing.c_str(), r.outcome.distance, verdict);
            std::fflush(stdout);
            if ((!r.outcome.parks || r.lucky) && result == 0) result = 1;
        }
    }
    s_scratch = nullptr;
    return result;
}

int RunSolver(int level) {
    return LevelSolver::Run(level);
}
