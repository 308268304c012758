#include "effects/EffectProc.h"

#include "engine/core/SceneObject.h"

#include <algorithm>

REGISTER_TYPE(EffectProc);

EffectProc* EffectProc::GetProc(SceneObject* obj) {
    if (!obj) return nullptr;
    if (auto* proc = obj->GetComponent<EffectProc>()) return proc;
    return obj->AddComponent<EffectProc>();
}

void EffectProc::Append(std::unique_ptr<Effect> fx) {
    if (!fx) return;
    fx->SetTargetObj(&GetSceneObject());
    listEffects.push_back(std::move(fx));
}

void EffectProc::ClearEffects() {
    if (m_updateDepth > 0) {
        // Called from inside an effect (switching an object off runs other components' hooks):
        // the running effect must outlive its own Update.
        for (auto& fx : listEffects)
            m_retired.push_back(std::move(fx));
    }
    listEffects.clear();
}

void EffectProc::UpdateEffects() {
    ++m_updateDepth;
    size_t i = 0;
    while (i < listEffects.size()) {
        Effect* fx = listEffects[i].get();
        if (!fx->isStarted()) fx->Start();
        fx->Update();
        // The queue was cleared or rebuilt under us: what is there now waits for the next tick.
        if (i >= listEffects.size() || listEffects[i].get() != fx) break;
        if (fx->IsEnd()) {
            listEffects.erase(listEffects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!fx->IsNext()) break;
        ++i;
    }
    if (--m_updateDepth == 0) m_retired.clear();
}

float EffectProc::TotalTimeToEnd() const {
    float total = 0;
    float group = 0;
    for (const auto& fx : listEffects) {
        float left = fx->TimeLeft();
        if (fx->IsNext()) {
            group = std::max(group, left);
        } else {
            total += std::max(group, left);
            group = 0;
        }
    }
    return total;
}
