#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

class SceneObject;
class Transform;
class Scene;
class TypeInfo;
class Collider;
struct Collision;

/// The per-frame hooks, as bits: a component is on a hook's list only when its type defines it.
enum ComponentHook : uint8_t {
    kHookFixedUpdate = 1 << 0,
    kHookUpdate = 1 << 1,
    kHookLateUpdate = 1 << 2,
    kHookAll = kHookFixedUpdate | kHookUpdate | kHookLateUpdate,
};
inline constexpr size_t kTickHookCount = 3;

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

    /// After content has set the component's fields (a file loaded, an override applied): a value
    /// out of range is said and replaced here, so that what the component holds is usable.
    virtual void OnValidate() {}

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
    friend class TypeRegistry;

    SceneObject* m_object = nullptr;
    const TypeInfo* m_type = nullptr;
    bool m_enabled = true;
    bool m_awake = false;
    bool m_started = false;
    bool m_enabledReported = false; ///< OnEnable was called and OnDisable not yet
    bool m_destroyPending = false;
    uint8_t m_hooks = kHookAll; ///< the tick hooks this type defines (all when not known)
    bool m_ticking = false;     ///< started and enabled: on the lists of its hooks
    bool m_tickJoinQueued = false;
    uint64_t m_tickOrder = 0; ///< lists tick in this order: when the component woke
    std::array<uint32_t, kTickHookCount> m_tickSlot{UINT32_MAX, UINT32_MAX, UINT32_MAX};
};

namespace detail {
/// True when T inherits the hook from Component unchanged (a member pointer of Component's own
/// type); an override anywhere below, or one that is not public, counts as defined.
template <class T> inline constexpr bool kKeepsUpdate = requires {
    requires std::is_same_v<decltype(&T::Update), void (Component::*)()>;
};
template <class T> inline constexpr bool kKeepsFixedUpdate = requires {
    requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
};
template <class T> inline constexpr bool kKeepsLateUpdate = requires {
    requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
};
} // namespace detail

/// The tick hooks a component type defines.
template <class T> constexpr uint8_t HooksOf() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<uint8_t>((detail::kKeepsFixedUpdate<T> ? 0 : kHookFixedUpdate) |
                                (detail::kKeepsUpdate<T> ? 0 : kHookUpdate) |
                                (detail::kKeepsLateUpdate<T> ? 0 : kHookLateUpdate));
}
