/*
 * Builds a scene object around its transform and keeps its component list, layer and active state.
 * Whatever concerns the scene is passed on to it: a new component, a flip of the effective active
 * state, joining or leaving the root list. A parent change comes in two halves, WillChangeParent
 * while the old parent is still set and DidChangeParent once the new one is.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

#include <algorithm>

SceneObject::SceneObject(Scene& scene, std::string name) : m_scene(&scene), m_name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    // The transform does not pass through Attach, so its owner, type and awake flag are set by
    // hand and the scene gets no ComponentAdded for it.
    t->m_object = this;
    t->m_type = TypeRegistry::Of<Transform>();
    t->m_awake = true;
    m_transform = t.get();
    m_components.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Components go first, newest first, the transform last.
    while (!m_components.empty())
        m_components.pop_back();
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Write("SceneObject '" + m_name + "': layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    if (layer == m_layer) return;
    m_layer = layer;
    ++s_layerChanges;
}

SceneObject* SceneObject::Parent() const {
    Transform* p = m_transform->Parent();
    return p ? &p->GetSceneObject() : nullptr;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy() {
    SceneObject* parent = Parent();
    // With its own flag set, a child of an inactive parent still comes out inactive; a root
    // depends on its own flag alone.
    bool now = m_activeSelf && (parent ? parent->m_activeInHierarchy : true);
    if (now != m_activeInHierarchy) m_scene->ApplyActive(*this, now);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.Create();
    if (!c) return nullptr;
    return Attach(std::move(c));
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_object = this;
    c->m_type = TypeRegistry::Find(typeid(*c));
    m_components.push_back(std::move(component));
    // Set before ComponentAdded, so that the scene and the lookups already see the component as
    // going away with its object.
    if (m_destroyPending) c->m_destroyPending = true;
    m_scene->ComponentAdded(*c);
    return c;
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
    Transform* t = m_transform->Find(path);
    return t ? &t->GetSceneObject() : nullptr;
}

int SceneObject::RootIndex() const {
    const auto& roots = m_scene->Roots();
    auto it = std::find(roots.begin(), roots.end(), this);
    return it == roots.end() ? -1 : static_cast<int>(it - roots.begin());
}

void SceneObject::WillChangeParent() {
    if (!Parent()) m_scene->RemoveRoot(this);
}

void SceneObject::DidChangeParent() {
    if (!Parent()) m_scene->AddRoot(this);
    RefreshActiveInHierarchy();
}
