/*
 * Passes a component's requests on to its owning object and that object's scene. Delayed calls and
 * coroutines are held by the Scene, which is handed this component as their owner; only the
 * enabled flag is changed here. The component must be attached to an object first, since m_object
 * starts null and is followed by these calls.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

Transform& Component::GetTransform() const {
    return m_object->GetTransform();
}
Scene& Component::GetScene() const {
    return m_object->GetScene();
}

void Component::SetEnabled(bool enabled) {
    // Setting the same value again ends here, so the scene hears of real changes only, and hears
    // of them after the flag has its new value.
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    m_object->GetScene().ComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
    return m_enabled && m_awake && !m_destroyPending && m_object->ActiveInHierarchy() &&
           !m_object->IsDestroyed();
}

bool Component::Invoke(std::string_view method, float delay) {
    return GetScene().Invoke(*this, method, delay, -1);
}

bool Component::InvokeRepeating(std::string_view method, float delay, float interval) {
    // Written as a negated test so that NaN is refused too; `interval <= 0` would let it through.
    // The -1 that Invoke passes for a single call therefore never comes from here.
    if (!(interval > 0)) {
        Log::Write("InvokeRepeating '" + std::string(method) + "' needs an interval above 0");
        return false;
    }
    return GetScene().Invoke(*this, method, delay, interval);
}

void Component::CancelInvoke() {
    GetScene().CancelInvoke(*this, {});
}
void Component::CancelInvoke(std::string_view method) {
    GetScene().CancelInvoke(*this, method);
}
bool Component::IsInvoking() const {
    return GetScene().IsInvoking(*this, {});
}
bool Component::IsInvoking(std::string_view method) const {
    return GetScene().IsInvoking(*this, method);
}

RoutineId Component::StartCoroutine(Routine routine) {
    return GetScene().StartRoutine(*this, std::move(routine));
}
void Component::StopCoroutine(RoutineId id) {
    GetScene().StopRoutine(id);
}
void Component::StopAllCoroutines() {
    GetScene().StopRoutines(*this);
}
