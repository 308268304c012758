/*
 * Draws the predicted run of the car as a strip of flat pieces while the stage is aimed. Each
 * LateUpdate in which aiming holds calls Trace, which feeds the stage's first three markers to
 * CarRunPrediction and lays one piece per predicted step. On the first update after aiming ends,
 * JudgeRoom may replay the shot slightly to either side, and Hide then switches the pieces off.
 * The m_traced fields and m_finish carry the last trace into that judgement, so it has to run
 * before Hide.
 */
#include "game/AimBand.h"

#include "actors/Target.h"
#include "car/Hero.h"
#include "car/Parabola3D.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/LevelPart.h"

REGISTER_TYPE(AimBand);

void AimBand::Reflect(TypeBuilder<AimBand>& t) {
    t.Field("m_clearMaterial", &AimBand::m_clearMaterial)
        .Field("m_hopMaterial", &AimBand::m_hopMaterial)
        .Field("m_blockedMaterial", &AimBand::m_blockedMaterial)
        .Field("m_lift", &AimBand::m_lift)
        .Field("m_roomToSpare", &AimBand::m_roomToSpare);
}

void AimBand::Start() {
    m_part = GetComponent<LevelPart>();
}

// The part and the car are looked up anew on each call, so a stage without a car counts as not
// aiming.
bool AimBand::IsAiming() const {
    const LevelPart* part = m_part.Get();
    const Hero* car = part ? part->m_hero.Get() : nullptr;
    return part && part->m_isPartActive && part->m_isReady && car && !car->m_isOnTrajectory &&
           !car->m_isCrashed;
}

void AimBand::LateUpdate() {
    if (IsAiming()) {
        // A new aim drops the verdict on the previous shot.
        m_hadRoom = false;
        Trace();
        return;
    }
    // Hide clears m_shown, so a release is judged once and later idle updates stop here.
    if (!m_shown) return;
    // Aiming can also end with the part still active, for example when the car crashes; the band
    // is then hidden without a verdict.
    const LevelPart* part = m_part.Get();
    // Let go: the band's last run is the one the car drives.
    if (part && part->m_hero && !part->m_isPartActive) JudgeRoom();
    Hide();
}

void AimBand::Hide() {
    for (size_t i = 0; i < m_used; ++i) {
        if (m_pieces[i]) m_pieces[i]->GetSceneObject().SetActive(false);
    }
    // The pieces stay in m_pieces, switched off, for the next aim to reuse.
    m_used = 0;
    m_shown = false;
    m_tracedCar = nullptr;
}

// Needs a band traced for this same car, and gives up at once if that run already crashes. With
// the default 0.015 and a screen 1000 wide, a release at x 400 is replayed at 385 and 415, and
// both runs must be clear.
void AimBand::JudgeRoom() {
    m_hadRoom = false;
    LevelPart* part = m_part.Get();
    const Hero* car = part ? part->m_hero.Get() : nullptr;
    if (!car || m_tracedCar.Get() != car || m_prediction.FirstCrash() >= 0) return;
    const float x = Input::PointerPosition().x;
    const float spare = m_roomToSpare * static_cast<float>(Screen::Width());
    for (const float side : {-1.0f, 1.0f}) {
        Vec3 middle, end;
        float angle = 0;
        part->AimGoals(x + side * spare, middle, end, angle);
        // Uses its own prediction object, so that Prediction() still returns the run that was
        // shown.
        m_neighbour.Predict(GetScene().System<PhysicsWorld>(), Parabola3D(m_tracedStart, middle, end), *car,
                            m_finish);
        if (m_neighbour.FirstCrash() >= 0) return;
    }
    m_hadRoom = true;
}

void AimBand::Trace() {
    LevelPart* part = m_part.Get();
    Hero* car = part ? part->m_hero.Get() : nullptr;
    // An incomplete set of markers leaves the band as it was.
    if (!car || part->m_wayPoints.size() < 3) return;
    for (const auto& marker : part->m_wayPoints) {
        if (!marker) return;
    }
    const Vec3 start = part->m_wayPoints[0]->GetTransform().Position();
    const Vec3 middle = part->m_wayPoints[1]->GetTransform().Position();
    const Vec3 end = part->m_wayPoints[2]->GetTransform().Position();
    // Nothing the band meets moves while the markers stand still, and the last millimetres of
    // their easing onto a drag change nothing the car's box would meet.
    constexpr float kStill = 0.005f; // world units
    // Distances are taken from the last traced positions, not the last frame's, so slow drift adds
    // up: at 0.002 a frame the third frame reaches 0.006 and traces again.
    if (m_shown && m_tracedCar.Get() == car && glm::distance(start, m_tracedStart) < kStill &&
        glm::distance(middle, m_tracedMiddle) < kStill && glm::distance(end, m_tracedEnd) < kStill)
        return;
    m_tracedCar = car;
    m_tracedStart = start;
    m_tracedMiddle = middle;
    m_tracedEnd = end;

    m_finish = part->m_finishPoint ? part->m_finishPoint->Position()
               : part->m_target    ? part->m_target->GetTransform().Position()
                                   : end;
    m_prediction.Predict(GetScene().System<PhysicsWorld>(), Parabola3D(start, middle, end), *car, m_finish);
    // Place reads the height and width, so both are set before the first piece; the half extents
    // are known only after Predict.
    m_roadHeight = car->GetTransform().Position().y;
    m_width = 2 * m_prediction.HalfExtents().x;
    const auto& steps = m_prediction.Steps();
    // Keeps the old count so that leftovers can be switched off: going from 40 pieces to 36 hides
    // 36 to 39.
    const size_t before = m_used;
    m_used = 0;
    for (const CarRunPrediction::Step& s : steps) {
        Place(m_used++, s.from, s.to, s.crash ? m_blockedMaterial : s.hop ? m_hopMaterial : m_clearMaterial);
    }
    // The slide from where the stop begins onto the finish point.
    if (!steps.empty() && m_prediction.FirstCrash() < 0)
        Place(m_used++, steps.back().to, m_finish, m_clearMaterial);
    for (size_t i = m_used; i < before; ++i) {
        if (m_pieces[i]) m_pieces[i]->GetSceneObject().SetActive(false);
    }
    m_shown = true;
}

// Grows the pool up to the wanted index, then stretches that piece from one point to the other.
void AimBand::Place(size_t piece, const Vec3& from, const Vec3& to, const std::shared_ptr<Material>& look) {
    while (m_pieces.size() <= piece) {
        SceneObject* o = GetScene().CreateObject("Band", &GetTransform());
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(MeshKind::Plane, Vec3(1, 0, 1));
        o->SetActive(false);
        m_pieces.emplace_back(r);
    }
    MeshRenderer* r = m_pieces[piece].Get();
    if (!r) return;
    // On the road under the car, also where it flies: the raised markers show the hop.
    const float y = m_roadHeight + m_lift;
    // Both ends get the same height, so the length is measured along the ground and a hop does not
    // tilt the piece.
    const Vec3 a(from.x, y, from.z), b(to.x, y, to.z);
    const float length = glm::distance(a, b);
    Transform& t = r->GetTransform();
    // The piece sits at the midpoint, so a step from z 2 to z 5 is centred at 3.5 with length 3. A
    // step of almost no length has no direction to look along and keeps the identity rotation.
    t.SetPositionAndRotation((a + b) * 0.5f, length > 1e-5f ? Math::LookRotation(b - a) : Math::Identity());
    t.SetLocalScale(Vec3(m_width, 1, length));
    if (r->SharedMaterial() != look) r->SetSharedMaterial(look);
    if (!r->GetSceneObject().ActiveSelf()) r->GetSceneObject().SetActive(true);
}
