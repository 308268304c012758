/*
 * Holds an object's state and its owned components, and answers typed lookups over them. The
 * lookups walk the component list with dynamic_cast, so T may be a base class, and skip components
 * awaiting destruction. The tree versions follow the transforms' parent and child links, since the
 * hierarchy is kept there and not here. Both AddComponent forms end in Attach, which puts the
 * component in the list and tells the scene. Construction is private, left to the friend classes.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Scene;
class TypeInfo;

/// An entity of a scene: a name, an active flag, a tag, a layer, a transform and components.
/// Scenes own their objects; hold a Ref<SceneObject> across frames.
class SceneObject : public Object {
public:
    ~SceneObject() override;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer);
    /// Moves on whenever any object's layer changes (for caches of objects by layer).
    static uint64_t LayerChanges() { return s_layerChanges; }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool IsDestroyed() const { return m_destroyPending; }

    Transform& GetTransform() const { return *m_transform; }
    Scene& GetScene() const { return *m_scene; }
    SceneObject* Parent() const;

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        static_assert(!std::is_same_v<T, Transform>, "every object has its transform already");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        // Taken from the static type T, and set before Attach, because Attach tells the scene
        // about the component at once.
        component->m_hooks = HooksOf<T>();
        return static_cast<T*>(Attach(std::move(component)));
    }
    /// Adds a component by its registered type; null for a record type or an abstract one.
    Component* AddComponent(const TypeInfo& type);

    template <class T> T* GetComponent() const {
        for (const auto& c : m_components) {
            if (c->m_destroyPending) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components) {
            if (c->m_destroyPending) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    /// Depth first, this object first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        // An inactive object ends the search of its whole subtree, as nothing below it can be
        // active in the hierarchy.
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : m_transform->Children()) {
            if (T* t = c->GetSceneObject().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T> T* GetComponentInParent() const {
        // Starts at this object itself and climbs through inactive ones as well.
        for (const SceneObject* o = this; o; o = o->Parent()) {
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    /// A descendant by a path of names separated by '/'.
    SceneObject* FindChild(std::string_view path) const;

private:
    friend class Scene;
    friend class Transform;
    friend class Component;

    SceneObject(Scene& scene, std::string name);
    // Takes ownership; the returned pointer stays valid as the list grows, since the components
    // are held through unique_ptr.
    Component* Attach(std::unique_ptr<Component> component);
    // Appends to one shared vector, depth first, so the recursion builds no list per object.
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        for (const auto& c : m_components) {
            if (c->m_destroyPending) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (Transform* c : m_transform->Children())
            c->GetSceneObject().CollectInChildren(out, includeInactive);
    }
    // Position among the scene's roots, or -1 for an object that is not a root; a linear search.
    int RootIndex() const;
    // Transform::SetParent calls this before the parent link changes and DidChangeParent after it;
    // the first needs the old parent, the second the new one.
    void WillChangeParent();
    void DidChangeParent();
    void RefreshActiveInHierarchy();

    Scene* m_scene;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    // One counter for the objects of all scenes; setting the layer an object already has, or one
    // outside 0..31, does not move it.
    static inline uint64_t s_layerChanges = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false; ///< set by the scene when the object joins it
    bool m_destroyPending = false;
    // Points into m_components, which owns it; kept so that reaching the transform needs no cast.
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components; ///< the transform first
    size_t m_sceneIndex = 0;                              ///< slot in the scene's object list
};

// Defined here, where SceneObject is a complete type.
template <class T> T* Component::GetComponent() const {
    return m_object->GetComponent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_object->GetComponentInChildren<T>(includeInactive);
}
