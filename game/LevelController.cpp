/*
 * Runs one level as a row of stages, with m_index marking the stage in play. Start lays the stages
 * out and readies the first shot; a release reaches Shot, which launches the car and leaves the
 * verdict to two timers. CheckTarget plays the success effects, then NextPart judges the parking
 * again and either reports the loss, finishes the level or moves on by one stage. Coins gather per
 * stage and join the level's total only when that stage is passed, and isReady blocks further
 * shots until the next stage is set.
 */
#include "game/LevelController.h"

#include "actors/Target.h"
#include "car/CameraController.h"
#include "car/Hero.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSettings.h"
#include "game/AimBand.h"
#include "game/Game.h"
#include "game/LevelPart.h"
#include "persistence/Stats.h"
#include "services/SoundsMan.h"

REGISTER_TYPE(LevelController);

void LevelController::Reflect(TypeBuilder<LevelController>& t) {
    t.Field("m_isOneCar", &LevelController::m_isOneCar)
        .Field("m_isNight", &LevelController::m_isNight)
        .Field("m_isNoPeople", &LevelController::m_isNoPeople)
        .Field("m_levelLight", &LevelController::m_levelLight)
        .Field("m_levelParts", &LevelController::m_levelParts)
        .Field("m_index", &LevelController::m_index)
        .Field("m_ambientColor", &LevelController::m_ambientColor)
        .Field("m_fogColor", &LevelController::m_fogColor)
        .Field("m_backgroundColor", &LevelController::m_backgroundColor)
        .Method("CheckTarget", &LevelController::CheckTarget)
        .Method("NextPart", &LevelController::NextPart)
        .Method("SetShotIsReady", &LevelController::SetShotIsReady)
        .Method("HideTarget", &LevelController::HideTarget)
        .Method("EnableLight", &LevelController::EnableLight);
}

// Null both for an index outside the list and for an empty slot, so callers may ask for stages
// past the end.
LevelPart* LevelController::Part(int index) const {
    if (index < 0 || index >= GetLevelParts()) return nullptr;
    return m_levelParts[static_cast<size_t>(index)].Get();
}

LevelPart* LevelController::CurrentPart() const {
    return Part(m_index);
}

// Play need not begin at stage 0: Game::LateContinue copies the stage reached into the new level's
// m_index.
void LevelController::Start() {
    isReady = true;
    m_collectedCoins = 0;
    const int count = GetLevelParts();
    if (!CurrentPart()) {
        // A broken template or a resume past the end: nothing can be played, but nothing crashes.
        Log::Write("LevelController: " + GetSceneObject().Name() + " has no stage " +
                   std::to_string(m_index) + " of " + std::to_string(count));
        isReady = false;
        return;
    }
    for (int i = 1; i < count; ++i) {
        if (LevelPart* p = Part(i)) {
            p->m_finishPoint = GetNextStartPoint(i, count);
            p->SetPartNotActive();
        }
    }
    LevelPart* current = CurrentPart();
    // A fresh level holds its stages inactive (LevelPreloader): the current one wakes here, the
    // others when they are first shown.
    current->GetSceneObject().SetActive(true);
    // Must follow the loop above, which also runs SetPartNotActive on this stage when m_index is
    // above 0.
    current->m_isPartActive = true;
    current->SpawnHero();
    current->SetPos();
    if (CameraController* cam = CameraController::Instance())
        cam->SetCamPos(current->GetCamPosition(), current->GetCamRotation());
    LevelStarted.Raise(m_index);
    // Hides every stage, then the calls below show the current one and the two after it: with
    // m_index 0 of 5, stages 0, 1 and 2 are visible.
    for (int i = 0; i < count; ++i) {
        LevelPart* p = Part(i);
        if (!p) continue;
        p->ShowPart(false, false);
        p->m_partIndex = i;
        p->m_finishPoint = GetNextStartPoint(i, count);
        p->SetIsLastPart(i == count - 1);
    }
    current->SetPos();
    current->ShowPart(true, true);
    ShowNextLevelPart(m_index);
    ShowNextLevelPart(m_index + 1);
    EnableLight(true);
    SetLightColor();
}

// The aim is a static of LevelPart, shared by the stages, so it can be set whichever stage is
// current.
void LevelController::SetTouchPos(float pos) {
    LevelPart::m_touchPos = pos;
}

void LevelController::Shot() {
    if (!isReady) return;
    LevelPart* current = CurrentPart();
    if (!current || !current->m_isReady) return;
    current->HeroShot(m_index + 1 == GetLevelParts());
    // Both timers judge the same stage, since m_index moves only at the end of NextPart, 0.6 s
    // after CheckTarget.
    Invoke("CheckTarget", 1.2f);
    Invoke("NextPart", 1.8f);
    // Stays false after a miss, because only a passed stage schedules SetShotIsReady; a freshly
    // loaded level sets it again in Start.
    isReady = false;
}

// Reads the state at the moment of the call, so a crash between the two timers turns a parking
// already celebrated into a loss. A missing driver, target or car also counts as a failed parking.
bool LevelController::IsGoodParking() const {
    LevelPart* current = CurrentPart();
    Game* game = Game::Instance();
    if (!current || !game || !current->m_target || !current->m_hero) return false;
    // The car of the driver's level in play, as the target found it before.
    LevelController* level = game->m_levelController.Get();
    if (!level) return false;
    return current->m_target->CheckTargets(game->m_accuracy, game->m_gameOver, level->GetCarPosition()) &&
           !current->m_hero->m_isCrashed;
}

void LevelController::CheckTarget() {
    if (!IsGoodParking()) return;
    LevelPart* current = CurrentPart();
    // Holds the passengers of stages passed earlier; this stage's own is appended in NextPart.
    current->m_target->FinishParkingFx(passengers);
    bool isLast = IsLastPart();
    current->m_hero->FinishParkingFx(isLast);
    if (isLast)
        current->ShowConfetti(true);
    else
        SoundsMan::Play("car_finish");
    const AimBand* band = current->GetComponent<AimBand>();
    if (band && band->HadRoomToSpare())
        PerfectParking.Raise(current->m_target->GetTransform().Position(), &GetTransform());
}

void LevelController::NextPart() {
    Game* game = Game::Instance();
    if (!IsGoodParking()) {
        SoundsMan::Play("game_over");
        if (game) game->onGameOver();
        return;
    }
    // Booked before onFinish, which reads GetTotalCoins for the win. A failed stage returns above,
    // so its coins never reach the total.
    m_collectedCoinsTotal += m_collectedCoins;
    m_collectedCoins = 0;
    LevelPart* current = CurrentPart();
    passengers.push_back(current->m_target ? current->m_target->GetCharIndex() : 0);
    Stats& stats = Stats::Instance();
    stats.scores(stats.scores() + 1);
    StagePassed.Raise(stats.scores(), m_index + 1);
    if (game) game->onStageComplete();

    const int count = GetLevelParts();
    if (m_index + 1 >= count) {
        for (auto& p : m_levelParts) {
            if (p) p->SetPartNotActive();
        }
        if (LevelPart* last = Part(count - 1)) last->ShowConfetti(true);
        if (game) game->onFinish();
        return;
    }
    Invoke("SetShotIsReady", 1.0f);
    // The routine gets the finished stage's index by value, because m_index has moved on by the
    // time its one-second wait ends.
    StartCoroutine(NextLevelPart(m_index));
    for (auto& p : m_levelParts) {
        if (p) p->SetPartNotActive();
    }
    LevelPart* next = Part(m_index + 1);
    if (CameraController* cam = CameraController::Instance()) {
        Vec3 position = m_isOneCar ? next->GetCamPosition() : next->m_ballPoint->Position();
        cam->SwitchCamPos(position, next->GetCamRotation());
        cam->SetCamTarget(next->m_target ? &next->m_target->GetTransform() : nullptr);
    }
    // Raised last: the steps above, onStageComplete included, take m_index as the stage just
    // passed. SetShotIsReady fires later and so wakes the new one.
    ++m_index;
}

// Keeps three stages in view: after stage 0 it shows 2 and 3 as upcoming and 1 as current, then
// hides 0 a second later, once the camera has had time to leave it.
Routine LevelController::NextLevelPart(int index) {
    ShowNextLevelPart(index + 1);
    ShowNextLevelPart(index + 2);
    if (LevelPart* next = Part(index + 1)) next->ShowPart(true, true);
    co_await WaitForSeconds(1.0f);
    if (LevelPart* done = Part(index)) done->ShowPart(false, false);
}

// Shows the stage after `levelIndex`, not that stage itself; at the last stage it does nothing.
void LevelController::ShowNextLevelPart(int levelIndex) {
    if (levelIndex < GetLevelParts() - 1) {
        if (LevelPart* p = Part(levelIndex + 1)) p->ShowPart(true, false);
    }
}

void LevelController::SetShotIsReady() {
    isReady = true;
    if (LevelPart* current = CurrentPart()) current->SetPartActive();
}

// Declares no loss itself: onGameOver comes from the NextPart that Shot has scheduled.
void LevelController::Crash() {
    LevelPart* current = CurrentPart();
    if (!current) return;
    current->StartPolice();
    if (current->m_target) current->m_target->Crash(GetCarPosition(), m_index, passengers, GetCarVelocity());
    Invoke("HideTarget", 0.3f);
}

void LevelController::HideTarget() {
    LevelPart* current = CurrentPart();
    if (current && current->m_target) current->m_target->GameoverParkingFx();
}

void LevelController::OnTargetEnter() {
    if (LevelPart* current = CurrentPart()) current->StopMovedObjects();
}

bool LevelController::IsNightLevel() {
    Game* game = Game::Instance();
    return game && game->m_levelController && game->m_levelController->GetIsNight();
}

void LevelController::AddCoin() {
    Game* game = Game::Instance();
    m_collectedCoins += game ? game->m_coinPerCollect : 1;
}

// With 20 coins per level and 1 per pickup, three booked pickups give 23. Coins of a stage still
// in play are left out.
int LevelController::GetTotalCoins() const {
    Game* game = Game::Instance();
    return m_collectedCoinsTotal + (game ? game->m_coinPerLevel : 0);
}

// On a win this must run after the Won signal has been raised, as the payout is read from these
// totals.
void LevelController::ResetLevelData() {
    m_collectedCoins = 0;
    m_collectedCoinsTotal = 0;
    passengers.clear();
}

void LevelController::EnableLight(bool isEnable) {
    if (m_levelLight) m_levelLight->SetActive(isEnable);
    if (isEnable) SetLightColor();
}

void LevelController::SetLightColor() {
    RenderSettings::SetAmbientLight(m_ambientColor);
    RenderSettings::SetFogColor(m_fogColor);
    if (CameraController* cam = CameraController::Instance()) cam->SetCamColor(m_backgroundColor);
}

// A stage leads to the start point of the following one; the last leads to its own target. Of 4
// stages, stage 2 gets the point from stage 3, and stage 3 its target.
Transform* LevelController::GetNextStartPoint(int levelIndex, int levelAmount) const {
    if (levelIndex < levelAmount - 1) {
        LevelPart* next = Part(levelIndex + 1);
        return next ? next->GetNextStartPoint() : nullptr;
    }
    LevelPart* own = Part(levelIndex);
    return own && own->m_target ? &own->m_target->GetTransform() : nullptr;
}

Vec3 LevelController::GetCarPosition() const {
    LevelPart* current = CurrentPart();
    return current ? current->GetCarPosition() : Vec3(0);
}

// Gives a direction of length 1, not a speed: a move vector of (3, 0, 4) becomes (0.6, 0, 0.8). A
// car at rest gives zero, which avoids dividing by a length of zero.
Vec3 LevelController::GetCarVelocity() const {
    LevelPart* current = CurrentPart();
    if (!current || !current->m_hero) return Vec3(0);
    Vec3 v = current->m_hero->m_moveVector;
    float len = glm::length(v);
    return len > 1e-6f ? v / len : Vec3(0);
}
