/*
 * Plays the effects and passenger jumps of a parking target. FinishParkingFx widens and fades the
 * signs and starts a boarding or drop-off jump, depending on m_isLast; GameoverParkingFx shrinks
 * the signs away; Crash throws the collected passengers out. The jumps are coroutines that place
 * the figures anew each frame on a shared sine arc, while scaling and fading are left to effects
 * on each object's EffectProc. The level's isNoPeople flag turns the jumps off but leaves the sign
 * and ring effects running.
 */
#include "actors/Target.h"

#include "actors/Character.h"
#include "car/LevelInPlay.h"
#include "effects/EffectProc.h"
#include "effects/FxMaterialTintColor.h"
#include "effects/FxOpacity.h"
#include "effects/FxScale.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "services/Vibro.h"

#include <algorithm>
#include <cmath>
#include <memory>

REGISTER_TYPE(Target);

namespace {

constexpr float kJumpTime = 0.7f;   ///< seconds
constexpr float kJumpHeight = 2.0f; ///< world units above the start

// Ignores a null figure or one without an Animator, so callers can pass their references
// unchecked.
void PlayState(SceneObject* figure, std::string_view state) {
    if (!figure) return;
    if (auto* animator = figure->GetComponent<Animator>()) animator->Play(state);
}

// Returns null for a missing holder or renderer, which SignsFx takes as no tint to fade.
// GetMaterial is called for its side effect, so it has to stay ahead of SharedMaterial.
std::shared_ptr<Material> MaterialOf(SceneObject* holder) {
    if (!holder) return nullptr;
    auto* renderer = holder->GetComponent<Renderer>();
    if (!renderer) return nullptr;
    // Every target is cloned from one template: fade this sign's own copy, not all of them.
    renderer->GetMaterial();
    return renderer->SharedMaterial();
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

void Target::Reflect(TypeBuilder<Target>& t) {
    t.Field("m_sign1", &Target::m_sign1)
        .Field("m_sign2", &Target::m_sign2)
        .Field("m_sign1Mat", &Target::m_sign1Mat)
        .Field("m_sign2Mat", &Target::m_sign2Mat)
        .Field("m_signRing", &Target::m_signRing)
        .Field("m_people", &Target::m_people)
        .Field("m_exitPoints", &Target::m_exitPoints)
        .Field("m_rotateSpeed", &Target::m_rotateSpeed)
        .Method("ShowPassengers", &Target::ShowPassengers);
}

bool Target::HasPassengers() {
    return !LevelInPlay::isNoPeople;
}

int Target::StageCount() const {
    return LevelInPlay::stageCount;
}

void Target::Start() {
    if (m_sign1) m_sign1->SetActive(true);
    if (m_sign2) m_sign2->SetActive(true);
    if (m_signRing) m_signRing->SetActive(false);
    if (m_people) m_people->SetActive(false);
    for (auto& exit : m_exitPoints) {
        if (exit) exit->SetActive(false);
    }
    // m_isLast is read here once, so SetIsLast has to come before Start if the waiting group is to
    // stay hidden on the last stage.
    if (HasPassengers() && m_people) m_people->SetActive(!m_isLast);
}

void Target::Update() {
    const float step = m_rotateSpeed * Time::DeltaTime();
    if (m_sign1) m_sign1->GetTransform().Rotate(Vec3(0, step, 0));
    if (m_sign2) m_sign2->GetTransform().Rotate(Vec3(0, -step, 0));
}

// The distance is three-dimensional, so a height difference counts too, and a car at exactly
// accuracy is still outside.
bool Target::CheckTargets(float accuracy, bool, const Vec3& carPosition) const {
    return glm::distance(carPosition, GetTransform().Position()) < accuracy;
}

// Returns 0 both for a missing group and for a group whose index is 0; callers cannot tell them
// apart.
int Target::GetCharIndex() const {
    Character* group = m_people ? m_people->GetComponent<Character>() : nullptr;
    return group ? group->GetCharIndex() : 0;
}

void Target::SignsFx(const Vec3& scale) {
    if (!m_sign1) return;
    std::shared_ptr<Material> mat1 = MaterialOf(m_sign1Mat.Get());
    std::shared_ptr<Material> mat2 = MaterialOf(m_sign2Mat.Get());
    // The first sign's tint serves both signs, with white standing in when it has no material. The
    // end colour keeps the same red, green and blue and drops just alpha, so the signs fade
    // without changing hue.
    const Color c = mat1 ? mat1->GetColor("_TintColor") : Color::White();
    const Color clear(c.r, c.g, c.b, 0);

    EffectProc* proc1 = EffectProc::GetProc(m_sign1.Get());
    proc1->AddEffect(std::make_unique<FxScale>(m_sign1->GetTransform().LocalScale(), scale, 1.0f, true));
    if (mat1) proc1->AddEffect(std::make_unique<FxMaterialTintColor>(mat1, c, clear, 0.6f, true));
    if (m_sign2) {
        EffectProc* proc2 = EffectProc::GetProc(m_sign2.Get());
        proc2->AddEffect(std::make_unique<FxScale>(m_sign2->GetTransform().LocalScale(), scale, 1.0f, true));
        if (mat2) proc2->AddEffect(std::make_unique<FxMaterialTintColor>(mat2, c, clear, 0.6f, true));
    }
}

void Target::FinishParkingFx(const std::vector<int>& passengers) {
    if (HasPassengers()) {
        if (m_people && !m_isLast) StartCoroutine(JumpToCar());
        if (m_isLast) {
            StartCoroutine(JumpFromCar(passengers));
            Vibro::Light();
        }
    }
    if (m_sign1) {
        const Vec3 s = m_sign1->GetTransform().LocalScale();
        // Width and depth double while height stays: a scale of (1, 1, 1) grows to (2, 1, 2).
        SignsFx(Vec3(2 * s.x, s.y, 2 * s.z));
    }
    if (m_signRing) {
        m_signRing->SetActive(true);
        const Vec3 s = m_signRing->GetTransform().LocalScale();
        EffectProc* proc = EffectProc::GetProc(m_signRing.Get());
        proc->AddEffect(std::make_unique<FxScale>(s, s * 2.5f, 0.6f, true));
        proc->AddEffect(std::make_unique<FxOpacity>(1.0f, 0.0f, 0.6f, true));
    }
}

void Target::GameoverParkingFx() {
    if (!m_sign1) return;
    SignsFx(Vec3(0, m_sign1->GetTransform().LocalScale().y, 0));
}

void Target::Crash(const Vec3& carPos, int partIndex, const std::vector<int>& passengers,
                   const Vec3& carVelocity) {
    if (HasPassengers()) StartCoroutine(JumpFromCarCrash(carPos, partIndex, passengers, carVelocity));
}

// Shows one figure fewer than there are stages, because the last stage collects nobody. With 4
// stages and 5 exit points, figures 0 to 2 appear.
void Target::ShowPassengers() {
    const int n = StageCount();
    for (int i = 0; i + 1 < n && i < static_cast<int>(m_exitPoints.size()); ++i) {
        if (m_exitPoints[static_cast<size_t>(i)]) m_exitPoints[static_cast<size_t>(i)]->SetActive(true);
    }
}

// m_people must be set when this starts, which FinishParkingFx checks; later frames test it again
// before using it. The end test comes before the timer advances, so the last position stays up for
// a frame before the group is hidden.
Routine Target::JumpToCar() {
    PlayState(m_people.Get(), "jump_to_car");
    float jumpTimer = 0;
    const Vec3 startPos = m_people->GetTransform().Position();
    const Vec3 targetPos = GetTransform().Position();
    while (true) {
        if (jumpTimer >= kJumpTime) {
            if (m_people) m_people->SetActive(false);
            Vibro::Light();
            co_return;
        }
        jumpTimer += Time::DeltaTime();
        // The sine's argument runs from 0 to 3 over the jump, just short of pi. The group peaks at
        // 2 units after about 0.37 s and is still about 0.28 up at 0.7 s.
        const float a = std::sin(jumpTimer / (kJumpTime / 3));
        const Vec3 p = glm::mix(startPos, targetPos, Clamp01(jumpTimer / kJumpTime));
        if (m_people) m_people->GetTransform().SetPosition(Vec3(p.x, startPos.y + a * kJumpHeight, p.z));
        co_await NextFrame();
    }
}

// The list is taken by value, so the coroutine frame owns its copy and does not depend on the
// caller's vector after a suspension.
Routine Target::JumpFromCar(std::vector<int> passengers) {
    const int passengersAmount = StageCount();
    // Only figures that exist and have a passenger to show take part; level data with fewer
    // drop-off figures or passengers than stages is played with what is there.
    const int count = std::max(0, std::min({passengersAmount - 1, static_cast<int>(m_exitPoints.size()),
                                            static_cast<int>(passengers.size())}));
    // With 4 stages, 3 figures and 2 passengers, count is min(3, 3, 2) = 2. A stage count of 0
    // would give -1, which the outer max turns into 0 before it becomes a vector size.
    std::vector<Vec3> startPos(static_cast<size_t>(count)), targetPos(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        SceneObject* figure = m_exitPoints[k].Get();
        startPos[k] = GetTransform().Position();
        // The figure's placed position is its landing spot, so it has to be read before the loop
        // below starts moving the figure.
        targetPos[k] = figure ? figure->GetTransform().Position() : startPos[k];
        if (!figure) continue;
        figure->SetActive(true);
        PlayState(figure, "jump_to_car");
        if (auto* c = figure->GetComponent<Character>()) c->EnableObject(passengers[k]);
    }
    float jumpTimer = 0;
    while (true) {
        if (jumpTimer >= kJumpTime) {
            for (int i = 0; i < count; ++i)
                PlayState(m_exitPoints[static_cast<size_t>(i)].Get(), "idle");
            co_return;
        }
        jumpTimer += Time::DeltaTime();
        for (int i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(i);
            SceneObject* figure = m_exitPoints[k].Get();
            if (!figure) continue;
            const float c = std::sin(jumpTimer / (kJumpTime / 3));
            // Height is relative to the target: it starts at -0.6, peaks at 2 and is back to about
            // -0.23 at 0.7 s. Clamping the sine keeps a late frame from going below -0.6.
            const float h = glm::mix(-0.6f, kJumpHeight, Clamp01(c));
            const Vec3 p = glm::mix(startPos[k], targetPos[k], Clamp01(jumpTimer / kJumpTime));
            figure->GetTransform().SetPosition(Vec3(p.x, startPos[k].y + h, p.z));
        }
        co_await NextFrame();
    }
}

// partIndex caps how many figures fly out: at index 2, at most the first two. Zero or a negative
// index gives none, and the coroutine then just runs out its timer.
Routine Target::JumpFromCarCrash(Vec3 carPos, int partIndex, std::vector<int> passengers, Vec3 carVelocity) {
    const int count = std::max(
        0, std::min({partIndex, static_cast<int>(m_exitPoints.size()), static_cast<int>(passengers.size())}));
    std::vector<Vec3> startPos(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        startPos[k] = GetTransform().Position();
        SceneObject* figure = m_exitPoints[k].Get();
        if (!figure) continue;
        figure->SetActive(true);
        Character* c = figure->GetComponent<Character>();
        if (c) {
            c->EnableObject(passengers[k]);
            c->RagdollEnable(true);
            c->DisableAnimator();
        }
        // Separate locals fix the order of the draws, which function arguments would leave
        // unspecified. They are drawn even without a Character, so each existing figure uses up
        // six random numbers.
        const float sx = Random::Range(-1.0f, 1.0f);
        const float sy = Random::Range(-1.0f, 1.0f);
        const float sz = Random::Range(-1.0f, 1.0f);
        const float rx = Random::Range(-1.0f, 1.0f);
        const float ry = Random::Range(-1.0f, 1.0f);
        const float rz = Random::Range(-1.0f, 1.0f);
        if (c)
            c->AddVelocity(carVelocity * 8.0f + Vec3(0, 0.1f, 0) + Vec3(sx, sy * 0.4f, sz),
                           Vec3(rx, ry, rz) * 100.0f);
    }
    float jumpTimer = 0;
    while (true) {
        if (jumpTimer >= kJumpTime) co_return;
        jumpTimer += Time::DeltaTime();
        for (int i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(i);
            SceneObject* figure = m_exitPoints[k].Get();
            if (!figure) continue;
            const float a = std::sin(jumpTimer / (kJumpTime / 3));
            const float h = glm::mix(-0.6f, kJumpHeight, Clamp01(a));
            const float o = 0.4f * static_cast<float>(i) - 0.4f + 0.4f * static_cast<float>(i % 2);
            figure->GetTransform().SetPosition(Vec3(carPos.x + o, startPos[k].y + h + 1, carPos.z - o));
        }
        // Past 0.35 s, near the top of the arc, the timer jumps to its end, so the next pass
        // returns and this routine stops overriding the figures' positions.
        if (jumpTimer > kJumpTime * 0.5f) jumpTimer = kJumpTime;
        co_await NextFrame();
    }
}
