#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string_view>
#include <vector>

class SceneObject;
class Transform;
class Scene;
class TypeInfo;
class Collider;
struct Collision;

/// Behaviour attached to a scene object. The engine calls the hooks below; a component on an
/// inactive object, or a disabled one, gets no ticks.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& GetSceneObject() const { return *m_object; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    const TypeInfo* Type() const { return m_type; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    /// Enabled, on an object active in the hierarchy of a running scene, and not being destroyed.
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return m_destroyPending; }

    // Hooks. Awake runs once on creation (at instantiation when active, else at first
    // activation); OnEnable/OnDisable on every change of the effective enabled state; Start once
    // before the first tick.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }

    /// Delayed calls by registered method name, on game time. They keep running while the
    /// object is inactive and die with it. An unknown name is refused with a log line.
    bool Invoke(std::string_view method, float delay);
    bool InvokeRepeating(std::string_view method, float delay, float interval);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    /// Runs the routine at once up to its first wait; it stops when this object is destroyed or
    /// deactivated.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    /// Shorthands for the same calls on the owning object (defined in SceneObject.h).
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

private:
    friend class SceneObject;
    friend class Scene;
    friend class TypeInfo;

    SceneObject* m_object = nullptr;
    const TypeInfo* m_type = nullptr;
    bool m_enabled = true;
    bool m_awake = false;
    bool m_started = false;
    bool m_enabledReported = false; ///< OnEnable was called and OnDisable not yet
    bool m_destroyPending = false;
    size_t m_tickIndex = SIZE_MAX; ///< slot in the scene's tick list
};
