#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

/// A contact sensor on a moving object: latches when something (or only the player's car) hits it.
class MoveTrigger : public Component {
public:
    bool m_isEnableRagdoll = false; ///< the latch
    bool m_checkOnlyPlayer = false;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
    static void Reflect(TypeBuilder<MoveTrigger>& t);

    /// Tags that no actor sensor reacts to.
    static bool IsIgnored(const std::string& tag);

private:
    void Touch(const SceneObject& other);
};
