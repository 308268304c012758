#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <vector>

class MoveBetweenPoints;

/// A trigger zone that switches its route followers on a while after the player drives in.
class MoveBetweenStart : public Component {
public:
    std::vector<Ref<MoveBetweenPoints>> m_moveScript;
    float m_delay = 0; ///< seconds
    bool m_checkOnlyPlayer = true;

    void StartMove();

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<MoveBetweenStart>& t);
};
