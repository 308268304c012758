#pragma once

#include "effects/Effect.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <memory>
#include <type_traits>
#include <vector>

/// The queue of effects of one scene object, advanced once per frame tick. An effect whose
/// `next` flag is false holds back everything queued behind it until it has ended; a run of
/// effects with `next` set starts together with the first effect after them that has it clear.
class EffectProc : public Component {
public:
    /// The queue of obj, added to it on first use. Null for a null object.
    static EffectProc* GetProc(SceneObject* obj);

    /// Appends fx, makes this object its target and hands it back for further setting-up.
    /// The queue owns it; the pointer is valid until the effect leaves the queue.
    template <class T>
    requires std::is_base_of_v<Effect, T> T* AddEffect(std::unique_ptr<T> fx) {
        T* raw = fx.get();
        Append(std::move(fx));
        return raw;
    }
    /// The last queued effect, or null.
    Effect* BackEffect() const { return listEffects.empty() ? nullptr : listEffects.back().get(); }
    /// Drops every effect at once; whatever they were changing stays where it is.
    void ClearEffects();
    bool HasEffects() const { return !listEffects.empty(); }
    void UpdateEffects();
    /// Seconds until the queue is done, counting each run of `next` effects as one group.
    float TotalTimeToEnd() const;

    void Update() override { UpdateEffects(); }

private:
    void Append(std::unique_ptr<Effect> fx);

    std::vector<std::unique_ptr<Effect>> listEffects;
    /// Effects cleared while the queue runs stay alive here until the pass is over.
    std::vector<std::unique_ptr<Effect>> m_retired;
    int m_updateDepth = 0;
};
