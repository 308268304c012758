/*
 * Start puts both object lists in their untouched state, and the first trigger contact not tagged
 * "Prop" or "NoCollide" swaps them for good.
 */
#include "actors/ObjectCollide.h"

#include "engine/physics/Collider.h"

REGISTER_TYPE(ObjectCollide);

void ObjectCollide::Reflect(TypeBuilder<ObjectCollide>& t) {
    t.Field("m_objectsToEnable", &ObjectCollide::m_objectsToEnable)
        .Field("m_objectsToDisable", &ObjectCollide::m_objectsToDisable)
        .Method("SwitchObjects", &ObjectCollide::SwitchObjects);
}

void ObjectCollide::Start() {
    SwitchObjects(false);
}

void ObjectCollide::SwitchObjects(bool isCollide) {
    if (m_isCollided) return;
    for (auto& o : m_objectsToEnable) {
        if (o) o->SetActive(isCollide);
    }
    for (auto& o : m_objectsToDisable) {
        if (o) o->SetActive(!isCollide);
    }
    // The call from Start stores false here and so leaves the switch open; the first call with
    // true closes it.
    m_isCollided = isCollide;
}

void ObjectCollide::OnTriggerEnter(Collider& other) {
    const SceneObject& o = other.GetSceneObject();
    if (o.CompareTag("Prop") || o.CompareTag("NoCollide")) return;
    SwitchObjects(true);
}
