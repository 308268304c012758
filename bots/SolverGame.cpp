/*
 * Drives the headless game for the solver: starts the game scene, tells when a stage can take a
 * shot, and plays one shot through fed pointer events. The caller sets the level in Stats, loads,
 * and runs frames until the stage is ready before playing a shot. Playing changes the running
 * game, so the next shot starts from what this one left unless the caller forked first.
 */
#include "bots/SolverGame.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/QuaternionRotate.h"
#include "actors/Target.h"
#include "car/Hero.h"
#include "engine/app/App.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"

namespace {

constexpr int kAimFrames = 30;      ///< the finger held on the drag, long enough for the arc to settle
constexpr int kCheckFrames = 69;    ///< release to just before the parking check (1.2 s)
constexpr int kVerdictFrames = 111; ///< release to just after the stage's outcome (1.8 s)

float Px(int px) {
    return static_cast<float>(px);
}

} // namespace

bool SolverGame::Load(App& app, std::string& error) {
    const bool ok = app.Start(
        [](Scene& scene, std::string& err) { return SceneLoader::LoadScene("scenes/game.json", scene, err); },
        error);
    Time::UseSimulatedRealtime(true);
    return ok;
}

LevelController* SolverGame::Controller() {
    Game* game = Game::Instance();
    return game ? game->m_levelController.Get() : nullptr;
}

// The index must match too, so a stage still showing its predecessor's part does not pass. A part
// whose own IsReady is true is refused.
bool SolverGame::StageReady(int stage) {
    LevelController* c = Controller();
    LevelPart* part = c ? c->CurrentPart() : nullptr;
    return c && c->isReady && c->m_index == stage && part && part->m_isPartActive && !part->IsReady();
}

bool SolverGame::HasTraffic(const LevelPart& part) {
    const SceneObject& root = part.GetSceneObject();
    return !root.GetComponentsInChildren<MoveBetweenPoints>(true).empty() ||
           !root.GetComponentsInChildren<QuaternionRotate>(true).empty();
}

// Switches off the whole objects, not just their components. Nothing here turns them on again, so
// the part stays still for later shots in this process.
void SolverGame::TakeTrafficAway(LevelPart& part) {
    SceneObject& root = part.GetSceneObject();
    for (auto* mover : root.GetComponentsInChildren<MoveBetweenPoints>(true))
        mover->GetSceneObject().SetActive(false);
    for (auto* swing : root.GetComponentsInChildren<QuaternionRotate>(true))
        swing->GetSceneObject().SetActive(false);
}

// Only the order of the weights matters to LevelWorkers: three parts, one with traffic, give 3 + 1
// + 1 = 5.
int SolverGame::SolvingWeight(const Prefab& level) {
    int weight = 0;
    for (const LevelPart* part : level.Root().GetComponentsInChildren<LevelPart>(true))
        weight += HasTraffic(*part) ? 3 : 1;
    return weight;
}

/// Feeds one event to the next frame and runs that frame.
void SolverGame::Step(App& app, PointerAction action, const char* name, float x, float y,
                      std::vector<ScriptEvent>* script) {
    Input::FeedPointer(action, x, y);
    app.StepFrame(App::kHeadlessFrameTime);
    // Stamped after the frame that took the event in, not before it.
    if (script) script->push_back({Time::TimeSinceStartPrecise(), name, x, y});
}

LevelSolver::Outcome SolverGame::PlayShot(App& app, int level, int stage, const Shot& shot, bool stopAtCrash,
                                          std::vector<ScriptEvent>* script) {
    LevelSolver::Outcome out;
    LevelController* controller = Controller();
    LevelPart* part = controller ? controller->CurrentPart() : nullptr;
    if (!part || !part->m_target || !part->m_hero) return out;
    if (shot.still) TakeTrafficAway(*part);
    const float x = static_cast<float>(Screen::Width()) / 2, y = static_cast<float>(Screen::Height()) / 2;
    Step(app, PointerAction::Down, "down", x, y, script);
    app.StepFrame(App::kHeadlessFrameTime);
    Step(app, PointerAction::Move, "move", x + Px(shot.drag), y, script);
    // The move's own step was the first of the 30 frames, so 29 remain.
    app.RunFrames(kAimFrames - 1);
    Step(app, PointerAction::Up, "up", x + Px(shot.drag), y, script);
    out.valid = true;
    // Counts from 1 because the release's step already ran a frame: 1 + 110 = 111.
    for (int frame = 1; frame < kVerdictFrames; ++frame) {
        app.StepFrame(App::kHeadlessFrameTime);
        if (frame == kCheckFrames)
            out.distance = glm::distance(part->GetCarPosition(), part->m_target->GetTransform().Position());
        if (part->IsCarCrashed()) {
            out.crashed = true;
            // Leaving before the check frame keeps distance at 0, which then says nothing about
            // the parking.
            if (stopAtCrash) return out;
        }
    }
    Game* game = Game::Instance();
    const bool finished = Stats::Instance().level() > level;
    // A parked stage moves the index on, or raises the level in Stats above the one played.
    out.parks = !out.crashed && game && !game->m_gameOver && (controller->m_index > stage || finished);
    return out;
}
