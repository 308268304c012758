/*
 * Throws coin images from the start point into an oval ring and then sends them to the car
 * picture, with one effect queue per coin. Spawn fixes the timing up front: timers report arrivals
 * in groups through FlyComplAct, and a RemoveAfter coroutine destroys each coin once its queue's
 * total time has passed.
 */
#include "actors/CoinsUI.h"

#include "effects/EffectProc.h"
#include "effects/FxMoveTo.h"
#include "effects/FxRotate.h"
#include "effects/FxScale.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "services/TimerCall.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

REGISTER_TYPE(CoinsUI);

void CoinsUI::Reflect(TypeBuilder<CoinsUI>& t) {
    t.Field("m_prefabCoin", &CoinsUI::m_prefabCoin).Field("m_startPoint", &CoinsUI::m_startPoint);
}

// The callback belongs to the component, not to one burst: reports still pending from an earlier
// burst reach the newest callback.
void CoinsUI::Spawn(int count, const Vec3& carPos, std::function<void(int)> flyCompl) {
    m_flyComplete = std::move(flyCompl);
    Spawn(count, carPos);
}

void CoinsUI::Spawn(int count, const Vec3& carPos) {
    if (count < 0 || !m_prefabCoin || !m_startPoint) return;
    int remaining = count;
    const Vec3 centre = m_startPoint->GetTransform().LocalPosition();
    const Vec3 startWorld = m_startPoint->GetTransform().Position();
    // With no coins to pay one coin still flies, straight out, and nothing is reported.
    const float step = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
    Ref<CoinsUI> self = this;
    for (int j = 0; j <= count; ++j) {
        const float r = Random::Range(270.0f, 330.0f);
        const float jitter = Random::Range(-step, step);
        // With 10 coins the step is 0.1, so neighbours sit 36 degrees apart; the jitter is in
        // radians, at most 0.1 or about 6 degrees.
        const float theta = static_cast<float>(j) * step * glm::two_pi<float>() + jitter;
        const Vec3 burst = centre + Vec3(r * std::cos(theta) * 1.4f, r * std::sin(theta), 0);

        SceneObject* coin = m_prefabCoin->Instantiate(startWorld, Math::Identity(), &GetTransform());
        coin->GetTransform().SetLocalRotation(Math::Identity());

        const float t1 = Random::Range(0.35f, 0.5f);
        const float pause = Random::Range(0.01f, 0.2f);
        const float t2 = Random::Range(0.35f, 0.55f);
        const int spin = Random::Range(800, 2000);

        EffectProc* proc = EffectProc::GetProc(coin);
        proc->AddEffect(
            std::make_unique<FxRotate>(FxRotate::Y, 0.0f, static_cast<float>(spin), true, 3.0f, true));
        proc->AddEffect(std::make_unique<FxMoveTo>(burst, true, t1, true));
        proc->AddEffect(std::make_unique<FxScale>(50.0f, 120.0f, t1, false));
        proc->AddEffect(std::make_unique<Effect>(pause));
        proc->AddEffect(std::make_unique<FxMoveTo>(carPos, false, t2, true));
        proc->AddEffect(std::make_unique<FxScale>(120.0f, 100.0f, t2, false));
        proc->AddEffect(std::make_unique<FxScale>(1.0f, 1.0f, 0.1f, false));
        const float flight = proc->TotalTimeToEnd();

        // For a count of 10, coins 0, 4 and 8 report 4, 4 and 2. For 8, coin 8 finds nothing
        // remaining and stays silent.
        if (j % 4 == 0) {
            const int a = remaining >= 4 ? 4 : remaining;
            if (a >= 1) {
                TimerCall::RunLater(
                    [self, a] {
                        if (self) self->FlyComplAct(a);
                    },
                    flight - 3.0f);
            }
            remaining -= 4;
        }
        // Spent coins would pile up under the layer, one burst after another.
        StartCoroutine(RemoveAfter(coin, flight));
    }
}

void CoinsUI::FlyComplAct(int c) {
    if (m_flyComplete) m_flyComplete(c);
}

// The coin is taken by value so the reference survives the wait, and is tested afterwards because
// something else may have destroyed it meanwhile.
Routine CoinsUI::RemoveAfter(Ref<SceneObject> coin, float seconds) {
    co_await WaitForSeconds(seconds);
    if (coin) GetScene().Destroy(coin.Get());
}
