#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"

/// A coin on the road: spins, and gives its stage a coin when the player's car goes through it.
class Coin : public Component {
public:
    Ref<SceneObject> m_coinObject;
    Ref<SceneObject> m_coinFx;
    Ref<SceneObject> m_splashFx;
    float RotateX = 0, RotateY = 0, RotateZ = 0; ///< degrees per frame
    bool m_isUsed = false;

    /// Raised as the car takes a coin (the level counts it).
    static inline Signal<Coin&> Collected;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<Coin>& t);
};
