#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Prefab.h"

#include <memory>

/// The cue of a park that had room to spare: "PERFECT!" pops up over the play and a ring bursts
/// out of the target on the road. Nothing else changes: the pay and the sounds are the park's.
class PerfectCue : public Component {
public:
    static PerfectCue* Instance() { return s_instance.Get(); }

    Ref<SceneObject> m_label;             ///< the words, with a CanvasGroup to fade them
    std::shared_ptr<const Prefab> m_ring; ///< a ring lying on the road, with a Tint material
    float m_ringSeconds = 0.6f;           ///< how long a ring takes to spread and fade
    float m_ringScale = 3.2f;             ///< how far it spreads, times its own size
    float m_labelSeconds = 1.1f;          ///< how long the words stay

    /// Pops the words up and bursts the rings at `where` (world), made under `parent` so that
    /// they leave with the level.
    void Show(const Vec3& where, Transform* parent);
    bool IsShown() const;

    void Awake() override;
    void OnDestroy() override;
    static void Reflect(TypeBuilder<PerfectCue>& t);

private:
    int m_parkingListener = 0;
    void Burst(const Vec3& where, Transform* parent, float delay);

    static inline Ref<PerfectCue> s_instance;
};
