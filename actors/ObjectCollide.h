#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

#include <vector>

/// Swaps a set of objects for another (say, a whole barrier for its broken pieces) on the first
/// contact with anything but props.
class ObjectCollide : public Component {
public:
    std::vector<Ref<SceneObject>> m_objectsToEnable;
    std::vector<Ref<SceneObject>> m_objectsToDisable;
    bool m_isCollided = false;

    void SwitchObjects(bool isCollide);

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<ObjectCollide>& t);
};
