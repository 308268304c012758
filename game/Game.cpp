#include "game/Game.h"

#include "actors/Coin.h"
#include "car/Hero.h"
#include "car/LevelInPlay.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/AssetContainer.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/EventReporter.h"
#include "services/SoundsMan.h"
#include "services/Vibro.h"

#include <algorithm>
#include <cstdint>
#include <vector>

REGISTER_TYPE(Game);

namespace {
/// Stored counters come from a file the player may have edited: at the top they stay there.
int SaturatingAdd(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}
} // namespace

void Game::Reflect(TypeBuilder<Game>& t) {
    t.Field("m_ui", &Game::m_ui)
        .Field("m_accuracy", &Game::m_accuracy)
        .Field("m_coinPerLevel", &Game::m_coinPerLevel)
        .Field("m_coinPerCollect", &Game::m_coinPerCollect)
        .Method("onClick", &Game::onClick)
        .Method("onCancel", &Game::onCancel)
        .Method("LateContinue", &Game::LateContinue)
        .Method("UpdateScene", &Game::UpdateScene);
}

namespace {
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
} // namespace

void Game::Awake() {
    s_instance = this;
    HandDown();
    // The car and the coins raise; the driver that is the instance answers, for its level in play.
    Ref<Game> self = this;
    auto current = [self]() -> Game* { return self && self.Get() == Instance() ? self.Get() : nullptr; };
    m_crashedListener = Hero::Crashed.Add([current](Hero&) {
        if (Game* game = current()) game->onCrash();
    });
    m_parkingListener = Hero::ParkingEntered.Add([current](Hero&) {
        Game* game = current();
        if (game && game->m_levelController) game->m_levelController->OnTargetEnter();
    });
    m_coinListener = Coin::Collected.Add([current](Coin&) {
        Game* game = current();
        if (game && game->m_levelController) game->m_levelController->AddCoin();
    });
}

void Game::HandDown() const {
    if (s_instance.Get() != this) return;
    const LevelController* level = m_levelController.Get();
    LevelInPlay::root = level ? &level->GetTransform() : nullptr;
    LevelInPlay::isNight = level && level->GetIsNight();
    LevelInPlay::isNoPeople = level && level->GetIsNoPeople();
    LevelInPlay::stageCount = level ? level->GetLevelParts() : 1;
    LevelInPlay::isGameOver = m_gameOver;
}

void Game::Start() {
    Application::SetTargetFrameRate(60);
    Ref<Game> self = this;
    m_adShownListener = Ads::_AdShown.Add([self](bool rewarded) {
        if (self) self->AdShown(rewarded);
    });
    m_adHiddenListener = Ads::_AdHidden.Add([self](bool rewarded) {
        if (self) self->AdHidden(rewarded);
    });
    Restart(false);
    Application::SetMultiTouchEnabled(false);
}

void Game::OnDestroy() {
    m_preloader.Clear();
    Hero::Crashed.Remove(m_crashedListener);
    Hero::ParkingEntered.Remove(m_parkingListener);
    Coin::Collected.Remove(m_coinListener);
    if (s_instance.Get() == this) LevelInPlay::Clear();
    // The lists outlive the scene: a reloaded scene's driver adds its own.
    Ads::_AdShown.Remove(m_adShownListener);
    Ads::_AdHidden.Remove(m_adHiddenListener);
}

int Game::GetLevelNum(int level) const {
    const AssetContainer* assets = AssetContainer::Instance();
    int count = assets ? static_cast<int>(assets->m_levels.size()) : 0;
    if (count == 0) return -1;
    // A stored level below 1 (an edited save) wraps like any other instead of indexing before 0.
    // In 64 bits: level 1 - INT_MIN would overflow an int.
    long long index = (static_cast<long long>(level) - 1) % count;
    return static_cast<int>(index < 0 ? index + count : index);
}

void Game::Update() {
    // The frames that take the old level out and put the new one in do nothing more; the old
    // level's deletion, then the copies for the next change, come a few objects per frame after.
    if (Time::FrameCount() == m_swapFrame) return;
    if (m_levelWaiting) return PutLevelIntoPlay();
    // Once a window ends the attempt, what its buttons load: on the game-over window this level
    // (restart, continue) and the next (skip); on the win window the next (its level number is
    // already the next one). Not before, so that play and short runs (the solver) do no copying.
    std::vector<int> wanted;
    const int level = Stats::Instance().level();
    if (m_attemptOver != AttemptOver::No) wanted.push_back(GetLevelNum(level));
    if (m_attemptOver == AttemptOver::Lost) wanted.push_back(GetLevelNum(SaturatingAdd(level, 1)));
    std::erase(wanted, -1);
    m_preloader.Prepare(wanted, GetScene(), kObjectsCopiedPerFrame);
}

void Game::LoadLevel(int num) {
    int index = GetLevelNum(num);
    const AssetContainer* assets = AssetContainer::Instance();
    if (index < 0) {
        Log::Write("Game: no level template to load for level " + std::to_string(num));
        return;
    }
    bool rootActive = true;
    SceneObject* level = m_preloader.Take(index, GetScene(), rootActive);
    if (!level) {
        // Read before the old level goes: a broken file leaves the screen and the progress as they were.
        std::string error;
        std::shared_ptr<const Prefab> prefab = assets->GetLevel(index, error);
        if (!prefab) {
            Log::WriteDeveloper(error);
            Application::QuitForContentFault(error);
            return;
        }
        TreeCopy copy(prefab->Root(), GetScene());
        copy.Step(SIZE_MAX);
        rootActive = copy.SourceActive();
        level = copy.Root();
        LevelPreloader::HoldStagesBack(*level);
    }
    SceneObject* old = m_level.Get();
    if (old) m_preloader.Retire(*old);
    m_swapFrame = Time::FrameCount();
    // Placed under the driver, held inactive: its hooks run when it goes into play.
    Scene& scene = GetScene();
    scene.BeginBuild();
    level->GetTransform().SetParent(&GetTransform(), false);
    level->GetTransform().SetPositionAndRotation(Vec3(0), Math::Identity());
    level->SetActive(false);
    scene.EndBuild();
    m_level = level;
    m_levelRootActive = rootActive;
    // Taking the old level out of play and putting the new one in are each a frame's work: with
    // one to replace, the new one goes in on the next frame, and the screen keeps its last picture
    // over the frame that has neither.
    if (old) {
        m_levelWaiting = true;
        Application::HoldPicture();
    } else {
        PutLevelIntoPlay();
    }
    m_attemptOver = AttemptOver::No;
    m_levelController = level->GetComponent<LevelController>();
    HandDown();
    if (!m_levelController)
        Log::Write("Game: level template " + std::to_string(index) + " has no LevelController");
    // The level after this one, read on a worker while this one is played.
    assets->ReadLevelAhead(GetLevelNum(SaturatingAdd(num, 1)));
}

void Game::PutLevelIntoPlay() {
    SceneObject* level = m_level.Get();
    m_levelWaiting = false;
    if (!level) return;
    m_swapFrame = Time::FrameCount();
    level->SetActive(m_levelRootActive);
    GetScene().Activate(*level);
}

void Game::Restart(bool isRestart) {
    Stats& stats = Stats::Instance();
    // The score and the restart count land in one commit, which is all the frame can spare.
    Stats::Batch restart;
    Analytics::SendEvent("LEVEL_START", "level", stats.level());
    EventReporter::SendEvent("level_start", "level", stats.level());
    LoadLevel(stats.level());
    m_isPressed = false;
    m_gameOver = false;
    HandDown();
    if (m_levelController) m_levelController->ResetLevelData();
    stats.scores(0);
    if (isRestart) stats.restarts(stats.restarts() + 1);
}

void Game::UpdateScene() {
    LoadLevel(Stats::Instance().level());
}

void Game::Continue() {
    Invoke("LateContinue", 0.08f);
}

void Game::LateContinue() {
    int index = m_levelController ? m_levelController->m_index : 0;
    LoadLevel(Stats::Instance().level());
    if (m_levelController) m_levelController->m_index = index;
    m_isPressed = false;
    m_gameOver = false;
    HandDown();
}

void Game::onClick(bool pressed) {
    if (m_gameOver || Time::TimeSinceStart() < kInputDelay) return;
    if (pressed) {
        Pressed.Raise(*this);
        if (m_levelController) m_levelController->SetTouchPos(Input::PointerPosition().x);
    } else if (m_levelController) {
        m_levelController->Shot();
    }
    m_isPressed = pressed;
}

void Game::onCancel() {
    if (!m_isPressed) return;
    m_isPressed = false;
    if (m_levelController) m_levelController->SetTouchPos(Input::PointerPosition().x);
}

void Game::onStageComplete() {
    Stats& stats = Stats::Instance();
    int stage = m_levelController ? m_levelController->m_index : 0;
    Analytics::SendEvent("STAGE_COMPL", "level", stats.level(), "stage", stage, "global",
                         SaturatingAdd(stats.globalLevel(), stage));
}

void Game::onFinish() {
    Stats& stats = Stats::Instance();
    Analytics::SendEvent("LEVEL_COMPL", "level", stats.level());
    EventReporter::SendEvent("level_finish", "level", stats.level(), "result", "win");
    AdvanceLevel();
    Won.Raise(*this, stats.level(), m_levelController ? m_levelController->GetTotalCoins() : m_coinPerLevel);
    SoundsMan::Play("4pok");
    if (m_levelController) m_levelController->ResetLevelData();
    m_attemptOver = AttemptOver::Won;
}

void Game::onCrash() {
    Stats& stats = Stats::Instance();
    int stage = m_levelController ? m_levelController->m_index : 0;
    Analytics::SendEvent("STAGE_FAIL", "level", stats.level(), "stage", stage, "global",
                         SaturatingAdd(stats.globalLevel(), stage));
    EventReporter::SendEvent("level_finish", "level", stats.level(), "result", "lose");
    Analytics::SendEvent("LEVEL_FAIL", "level", stats.level(), "stage", stage);
    if (m_levelController) m_levelController->Crash();
    m_gameOver = true;
    HandDown();
}

void Game::onGameOver() {
    Stats& stats = Stats::Instance();
    bool canContinue = m_levelController && m_levelController->m_index != 0;
    Lost.Raise(*this, canContinue, stats.scores());
    m_attemptOver = AttemptOver::Lost;
    stats.bestScores(stats.scores());
    SoundsMan::Play("4pok");
}

void Game::onSkip() {
    Stats& stats = Stats::Instance();
    int stage = m_levelController ? m_levelController->m_index : 0;
    Analytics::SendEvent("LEVEL_SKIP", "level", stats.level(), "stage", stage);
    // The next level and its fresh score in one commit.
    Stats::Batch skip;
    AdvanceLevel();
    Restart(false);
}

void Game::AdvanceLevel() {
    Stats& stats = Stats::Instance();
    // The level and the global count of stages move on together.
    Stats::Batch next;
    stats.level(SaturatingAdd(stats.level(), 1));
    stats.restarts(0);
    int stages = m_levelController ? m_levelController->GetLevelParts() : 0;
    stats.globalLevel(SaturatingAdd(stats.globalLevel(), stages));
}

int Game::GetCompletedFactor() const {
    if (!m_levelController || m_levelController->GetLevelParts() == 0) return 0;
    return static_cast<int>(static_cast<float>(m_levelController->m_index) /
                            static_cast<float>(m_levelController->GetLevelParts()) * 100.0f);
}

void Game::SetCarSkin(int skinNum) {
    if (!m_levelController) return;
    if (LevelPart* part = m_levelController->CurrentPart()) part->SetSkin(skinNum);
}

void Game::AdShown(bool rewarded) {
    Log::WriteDeveloper(std::string("AD SHOWN: ") + TrueFalse(rewarded));
    Vibro::Mute(true);
    SoundsMan::MuteSFX(true);
}

void Game::AdHidden(bool rewarded) {
    Log::WriteDeveloper(std::string("AD HIDDEN: ") + TrueFalse(rewarded));
    Stats& stats = Stats::Instance();
    Vibro::Mute(stats.muteVibro());
    SoundsMan::MuteSFX(stats.muteSFX());
}
