/*
 * Plays one stage of a level, from aiming to the release of the car. Waking caches the launch
 * height and makes the preview markers; activation spawns the car and lays out the start, middle
 * and end markers of its arc. From the first press on, each update bends the arc after the pointer
 * and moves the preview along it, until the shot hands the last aim and the trampoline flag to the
 * car. Links to the car, the target and the markers may be null, so they are tested before use.
 */
#include "game/LevelPart.h"

#include "actors/MoveBetweenPoints.h"
#include "actors/Police.h"
#include "actors/Target.h"
#include "car/Hero.h"
#include "car/SkinChange.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "game/AssetContainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LineHeight.h"
#include "services/SoundsMan.h"

#include <algorithm>
#include <cmath>

REGISTER_TYPE(LevelPart);

void LevelPart::Reflect(TypeBuilder<LevelPart>& t) {
    t.Field("m_target", &LevelPart::m_target)
        .Field("m_ballPoint", &LevelPart::m_ballPoint)
        .Field("m_camera", &LevelPart::m_camera)
        .Field("m_wayLimitLeft", &LevelPart::m_wayLimitLeft)
        .Field("m_wayLimitRight", &LevelPart::m_wayLimitRight)
        .Field("m_police", &LevelPart::m_police)
        .Field("m_wayPoints", &LevelPart::m_wayPoints)
        .Field("m_movedObjectStart", &LevelPart::m_movedObjectStart)
        .Field("m_movedObjectStartDelay", &LevelPart::m_movedObjectStartDelay)
        .Field("m_movedObjectStop", &LevelPart::m_movedObjectStop)
        .Field("m_levelWidth", &LevelPart::m_levelWidth)
        .Field("m_targetWidth", &LevelPart::m_targetWidth)
        .Field("m_isPartActive", &LevelPart::m_isPartActive)
        .Field("m_shotPoints", &LevelPart::m_shotPoints)
        .Field("m_sensitivityFactor", &LevelPart::m_sensitivityFactor)
        .Field("deadZone", &LevelPart::deadZone)
        .Field("m_hint", &LevelPart::m_hint)
        .Method("StartMovedObjects", &LevelPart::StartMovedObjects)
        .Method("StopMovedObjects", &LevelPart::StopMovedObjects)
        .Method("StartPolice", &LevelPart::StartPolice);
}

Transform* LevelPart::WayPoint(size_t i) const {
    return i < m_wayPoints.size() && m_wayPoints[i] ? &m_wayPoints[i]->GetTransform() : nullptr;
}

Vec3 LevelPart::TargetPosition() const {
    return m_target ? m_target->GetTransform().Position() : Vec3(0);
}

void LevelPart::Awake() {
    m_isReady = false;
    // Pixels become a share of the screen width, so the same gesture aims alike at every
    // resolution: with a factor of 9, a drag over a third of the screen gives 3. The max keeps a
    // width of 0 out of the division.
    m_sensitivity = m_sensitivityFactor / static_cast<float>(std::max(1, Screen::Width()));
    m_parabola = GetComponent<ParabolaController>();
    if (!m_parabola) m_parabola = GetSceneObject().AddComponent<ParabolaController>();
    if (Transform* start = WayPoint(0); start && start->Parent())
        m_parabola->ParabolaRoot = &start->Parent()->GetSceneObject();
    if (m_parabola->parabolaFly) m_parabola->RefreshTransforms(1);
    // This height is read once and later given to the middle marker, the end marker and the car,
    // whatever the target's own height is.
    if (m_ballPoint) m_heroStartYPos = m_ballPoint->Position().y;
    MakeShotWay();
    if (m_ballPoint) m_ballPoint->GetSceneObject().SetActive(false);
    if (m_camera) m_camera->GetSceneObject().SetActive(false);
}

// Leaves m_hero null when the assets, the start marker or the car cannot be had; the other methods
// then treat the stage as one without a car. An earlier car is destroyed first, so a repeated call
// replaces it.
void LevelPart::SpawnHero() {
    if (m_hero) GetScene().Destroy(&m_hero->GetSceneObject());
    m_hero = nullptr;
    AssetContainer* assets = AssetContainer::Instance();
    Transform* start = WayPoint(0);
    if (!assets || !assets->m_hero || !start) return;
    SceneObject* car = assets->m_hero->Instantiate(start->Position(), Math::Identity(), &GetTransform());
    m_hero = car ? car->GetComponent<Hero>() : nullptr;
    if (m_hero && m_hero->parabola && start->Parent())
        m_hero->parabola->ParabolaRoot = &start->Parent()->GetSceneObject();
}

// Lays the arc from the previous stage's finish point, or from this stage's launch point when
// there is none, to the target. Nothing moves unless all three markers and the launch point exist.
void LevelPart::SetPos() {
    Transform* start = WayPoint(0);
    Transform* middle = WayPoint(1);
    Transform* end = WayPoint(2);
    if (!start || !middle || !end || !m_ballPoint) return;
    Transform* car = m_hero ? &m_hero->GetTransform() : nullptr;

    LevelController* level = GetSceneObject().GetComponentInParent<LevelController>();
    LevelPart* prev = nullptr;
    // The first stage has no predecessor, and the index is checked against the level's list before
    // it is used.
    if (m_partIndex > 0 && level && m_partIndex - 1 < level->GetLevelParts())
        prev = level->m_levelParts[static_cast<size_t>(m_partIndex - 1)].Get();
    if (prev && prev->m_finishPoint) {
        start->SetPosition(prev->m_finishPoint->Position());
        if (car)
            car->SetPositionAndRotation(prev->m_finishPoint->Position(), prev->m_finishPoint->Rotation());
    } else {
        start->SetPosition(m_ballPoint->Position());
        if (car) car->SetRotation(m_ballPoint->Rotation());
    }
    Vec3 target = TargetPosition();
    end->SetPosition(Vec3(target.x, m_heroStartYPos, target.z));
    Vec3 s = start->Position(), e = end->Position();
    middle->SetPosition(Vec3((s.x + e.x) * 0.5f, m_heroStartYPos, (s.z + e.z) * 0.5f));
    // The markers are laid even without a car. Past this line `car` is not null, since it was
    // taken from m_hero.
    if (!m_hero) return;
    m_hero->SetCarMovePos(start->Position(), end->Position());
    Vec3 launch = m_ballPoint->Position();
    // This replaces the position taken from the previous finish point above, so only the rotation
    // is carried over from there.
    car->SetPosition(Vec3(launch.x, m_heroStartYPos, launch.z));
    // The target serves as the finish point while aiming; HeroShot swaps in m_finishPoint after
    // the release.
    m_hero->m_finishPoint = m_target ? &m_target->GetTransform() : nullptr;
}

void LevelPart::SetSkin(int skinNum) {
    if (m_hero && m_hero->m_carSkin) m_hero->m_carSkin->SetSkin(skinNum);
}

void LevelPart::ShowPart(bool isShow, bool isTargetShow) {
    GetSceneObject().SetActive(isShow);
    if (m_target) m_target->GetSceneObject().SetActive(isTargetShow);
    // The method is named by a string, so renaming it means changing this text and its entry in
    // Reflect too.
    Invoke("StartMovedObjects", m_movedObjectStartDelay);
}

namespace {
void SetWorking(const std::vector<Ref<MoveBetweenPoints>>& movers, bool isWorking) {
    for (const auto& mover : movers) {
        if (mover) mover->m_isWorking = isWorking;
    }
}
} // namespace

void LevelPart::StartMovedObjects() {
    SetWorking(m_movedObjectStart, true);
}

void LevelPart::StopMovedObjects() {
    SetWorking(m_movedObjectStop, false);
}

void LevelPart::StartPolice() {
    if (m_police) m_police->StartCar();
}

// The car has to exist before SetPos, which places it and gives it the ends of its path.
void LevelPart::SetPartActive() {
    m_isPartActive = true;
    SpawnHero();
    SetPos();
}

void LevelPart::SetPartNotActive() {
    m_isPartActive = false;
    if (m_hero) m_hero->SetReady(false);
}

// Until a press is seen the stage only waits. The frame that sees it runs SetReady and then goes
// straight on to the first eased update.
void LevelPart::Update() {
    if (!m_isPartActive) return;
    if (!m_isReady) {
        Game* game = Game::Instance();
        if (game && game->m_isPressed) SetReady();
        if (!m_isReady) return;
    }
    if (m_hero) m_hero->m_isActive = true;
    SetShotWay(true);
}

void LevelPart::SetReady() {
    if (!m_isPartActive || m_isReady) return;
    // The offset must be known before SetShotWay, because AimGoals adds it to the drag. The first
    // call passes false so that the arc starts at its goal instead of gliding there.
    m_carRotOffset = 0.7f * GetRotationOffset();
    SetShotWay(false);
    m_isReady = true;
    if (m_hero) m_hero->SetReady(true);
}

// Measures how far the car's heading is from the target by turning the car to it, reading the
// angle and turning it back. Headings across the 0/360 seam are unwrapped: from 350 to 10 degrees
// the difference is -340, which becomes 20 and returns 0.625.
float LevelPart::GetRotationOffset() const {
    if (!m_hero || !m_target) return 0;
    Transform& car = m_hero->GetTransform();
    Quat saved = car.Rotation();
    float y0 = car.EulerAngles().y;
    car.LookAt(TargetPosition());
    float y1 = car.EulerAngles().y;
    car.SetRotation(saved);
    float diff = y1 - y0;
    if (diff > 60) diff -= 360;
    if (diff < -60) diff += 360;
    return diff * 0.03125f;
}

Vec3 LevelPart::GetPartCentre() const {
    Vec3 launch = m_ballPoint ? m_ballPoint->Position() : Vec3(0);
    return (launch + TargetPosition()) / 2.0f;
}

// The sideways axis of the stage: the launch-to-target line turned by a quarter in the ground
// plane, so (0, 0, 1) gives (1, 0, 0). The length includes height, so the result is shorter than 1
// when the two points differ in height. Coinciding points skip the division.
Vec3 LevelPart::GetPartDirection() const {
    Vec3 launch = m_ballPoint ? m_ballPoint->Position() : Vec3(0);
    Vec3 d = TargetPosition() - launch;
    float len = glm::length(d);
    if (len > 1e-6f) d /= len;
    return Vec3(d.z, 0, -d.x);
}

// Turns the drag since the press into an aim `s`. With the default fields, no rotation offset and
// a 1080 pixel screen, a drag of +108 gives s = 1: the middle marker moves -4.5 along the sideways
// axis and the angle is 1 / 4.05, about 0.25. deadZone and m_sensitivityFactor must be positive,
// as they are divided by and order the clamp bounds.
void LevelPart::AimGoals(float x, Vec3& middle, Vec3& end, float& shotAngle) const {
    const float a = m_sensitivityFactor * 0.5f * deadZone;
    const float s = std::clamp(((x - m_touchPos) * m_sensitivity + m_carRotOffset) / deadZone,
                               -a * m_wayLimitRight, a * m_wayLimitLeft);
    const float o = std::clamp(s * m_sensitivityFactor * -0.5f, -m_levelWidth / 2, m_levelWidth / 2);
    const Vec3 c = GetPartCentre();
    const Vec3 d = GetPartDirection();
    middle = c + d * o;
    middle.y = m_heroStartYPos;
    const float u = std::clamp(s, -5 * deadZone, 5 * deadZone);
    // The end marker sways instead of following the drag: its offset peaks at m_targetWidth when s
    // is about 1.57 times deadZone, then swings back as the drag grows.
    const float w = std::sin(-u / deadZone);
    const Vec3 target = TargetPosition();
    end = Vec3(target.x + w * m_targetWidth * d.x, m_heroStartYPos, target.z + w * m_targetWidth * d.z);
    shotAngle = s / a;
}

void LevelPart::SetShotWay(bool useLerp) {
    ParabolaController* flight = m_parabola.Get();
    Transform* middle = WayPoint(1);
    Transform* end = WayPoint(2);
    if (!flight || !middle || !end) return;
    flight->RefreshTransforms(1);

    Vec3 m, e;
    AimGoals(Input::PointerPosition().x, m, e, m_shotAngle);

    // Each eased call covers 40 % of the remaining gap, so 10 units shrink to 6 and then 3.6. The
    // step is per call, not per second. m_shotAngle is not eased and holds the full aim at once.
    const float t = useLerp ? 0.4f : 1.0f;
    middle->SetPosition(glm::mix(middle->Position(), m, t));
    end->SetPosition(glm::mix(end->Position(), e, t));

    const float dur = flight->parabolaFly ? flight->GetDuration() : 0.0f;
    // The markers have moved since the last refresh, so the arc is refreshed again before points
    // are sampled from it.
    flight->RefreshTransforms(1);

    // Found anew on each call, since a bent arc may meet or miss a trampoline; HeroShot passes on
    // the last result.
    m_isTramplin = false;
    int k = 2;
    float h0 = 0;
    const int points = static_cast<int>(m_shotWay.size());
    for (int i = 0; i < points; ++i) {
        LineHeight* marker = m_shotWay[static_cast<size_t>(i)].Get();
        if (!marker) continue;
        Transform& mt = marker->GetTransform();
        // Samples are spaced by duration / m_shotPoints, so with 25 points the last one lies at
        // 24/25 of the flight, just short of the end.
        mt.SetPosition(
            flight->GetPositionAtTime(dur / static_cast<float>(m_shotPoints) * static_cast<float>(i)));
        // The ray is updated while the marker is on the arc itself; the 0.5 lift comes afterwards.
        marker->UpdateRay();
        mt.SetPosition(mt.Position() + Vec3(0, 0.5f, 0));
        bool hop = marker->m_isOnTrampoline;
        if (marker->m_isOnTrampoline) {
            m_isTramplin = true;
            Vec3 p = mt.Position();
            float first = m_shotWay[0] ? m_shotWay[0]->GetTransform().Position().y : 0.0f;
            p.y = marker->y + first;
            mt.SetPosition(p);
            h0 = p.y;
        } else if (m_isTramplin) {
            // Markers after a trampoline show the bounce as half a sine wave. With h0 = 1 the
            // first one (k = 2) rises by about 1.6, k = 5 by nearly 3, and at k = 11 the sine is
            // negative, so that marker stays on the arc.
            float lift = (h0 + 2) * std::sin(static_cast<float>(k) / 3.5f);
            if (lift > 0) mt.SetPosition(mt.Position() + Vec3(0, lift, 0));
            hop = lift > 0;
            ++k;
        }
        marker->ShowHop(hop);
    }
}

// Clearing m_isPartActive stops Update from aiming, so the angle used is the one last set by
// SetShotWay. The preview is hidden even when there is no car.
void LevelPart::HeroShot(bool isLastPart) {
    m_isPartActive = false;
    DestroyShotWay();
    if (!m_hero) return;
    m_hero->Shot(m_shotAngle, isLastPart, m_isTramplin);
    m_hero->m_finishPoint = m_finishPoint;
}

void LevelPart::ShowConfetti(bool isLong) {
    // m_confetti keeps a burst already made from being made again.
    if (!isLong || m_confetti) return;
    AssetContainer* assets = AssetContainer::Instance();
    if (assets && assets->m_confettiLong && m_target) {
        Transform& t = m_target->GetTransform();
        m_confetti = assets->m_confettiLong->Instantiate(t.Position(), t.Rotation(), &GetTransform());
    }
    SoundsMan::Play("level_win");
}

void LevelPart::MakeShotWay() {
    if (!m_shotWay.empty()) return;
    AssetContainer* assets = AssetContainer::Instance();
    if (!assets || !assets->m_line) return;
    for (int i = 0; i < m_shotPoints; ++i) {
        SceneObject* marker = assets->m_line->Instantiate(Vec3(-100), Math::Identity(), &GetTransform());
        // A marker that could not be made still takes its slot as null, so the others keep their
        // places along the arc.
        m_shotWay.push_back(marker ? marker->GetComponent<LineHeight>() : nullptr);
    }
}

// Only hides the markers. They stay in m_shotWay, so MakeShotWay makes no second set for this
// stage.
void LevelPart::DestroyShotWay() {
    for (auto& marker : m_shotWay) {
        if (marker) marker->DisableRenderer();
    }
}

void LevelPart::SetIsLastPart(bool isLast) {
    m_isLast = isLast;
    if (m_target) m_target->SetIsLast(isLast);
}

Vec3 LevelPart::GetCamPosition() const {
    return m_camera ? m_camera->GetTransform().Position() : Vec3(0);
}
Quat LevelPart::GetCamRotation() const {
    return m_camera ? m_camera->GetTransform().Rotation() : Math::Identity();
}
// Without a car, the getters answer with the origin, no rotation and no velocity, and IsCarCrashed
// with false.
Vec3 LevelPart::GetCarPosition() const {
    return m_hero ? m_hero->GetTransform().Position() : Vec3(0);
}
Quat LevelPart::GetCarRotation() const {
    return m_hero ? m_hero->GetTransform().Rotation() : Math::Identity();
}
Vec3 LevelPart::GetCarVelocity() const {
    return m_hero ? m_hero->m_moveVector : Vec3(0);
}
bool LevelPart::IsCarCrashed() const {
    return m_hero && m_hero->m_isCrashed;
}
