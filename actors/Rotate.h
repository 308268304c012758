#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"

#include <vector>

class MoveTrigger;

/// Decor that turns a fixed amount every physics tick until one of its sensors is hit; then its
/// body drops free and it shows its knocked-loose look.
class Rotate : public Component {
public:
    Ref<Rigidbody> m_movedRigidbody;
    float RotateX = 0, RotateY = 0, RotateZ = 0; ///< degrees per physics tick
    std::vector<Ref<MoveTrigger>> m_moveTriggers;
    std::vector<Ref<SceneObject>> m_objToDisable;
    std::vector<Ref<SceneObject>> m_objToEnable;
    std::vector<Ref<SceneObject>> m_skidmarks;
    std::vector<Ref<SceneObject>> m_nightObjects;
    bool m_isWorking = true;

    void EnableRagdoll();

    void Start() override;
    void FixedUpdate() override;
    static void Reflect(TypeBuilder<Rotate>& t);
};
