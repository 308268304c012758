#include "engine/data/Prefab.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace {

struct Copy {
    Component* component;
    const TypeInfo* type;
};

SceneObject* CopyNode(const SceneObject& src, Scene& into, Transform* parent, RemapTable& table,
                      std::vector<Copy>& copies) {
    SceneObject* dst = into.CreateObject(src.Name(), parent);
    dst->SetTag(src.Tag());
    dst->SetLayer(src.Layer());
    dst->SetActive(src.ActiveSelf());
    const Transform& st = src.GetTransform();
    Transform& dt = dst->GetTransform();
    dt.SetLocalPosition(st.LocalPosition());
    dt.SetLocalRotation(st.LocalRotation());
    dt.SetLocalScale(st.LocalScale());
    table[src.Id()] = dst->Id();
    table[st.Id()] = dt.Id();

    const auto& comps = src.Components();
    for (size_t i = 1; i < comps.size(); ++i) { // 0 is the transform
        const Component& c = *comps[i];
        if (c.IsDestroyed()) continue;
        const TypeInfo* type = c.Type();
        if (!type || !type->IsComponent()) {
            Log::Write("Copy of '" + src.Name() + "': a component of an unregistered type was left out");
            continue;
        }
        Component* nc = dst->AddComponent(*type);
        nc->SetEnabled(c.Enabled());
        for (const FieldInfo* f : type->AllFields()) {
            f->copy(static_cast<Component*>(nc), static_cast<const Component*>(&c));
        }
        table[c.Id()] = nc->Id();
        copies.push_back({nc, type});
    }
    for (Transform* child : st.Children()) {
        if (child->GetSceneObject().IsDestroyed()) continue;
        CopyNode(child->GetSceneObject(), into, &dt, table, copies);
    }
    return dst;
}

} // namespace

SceneObject* CloneTree(const SceneObject& source, Scene& into, Transform* parent) {
    RemapTable table;
    std::vector<Copy> copies;
    into.BeginBuild();
    SceneObject* root = CopyNode(source, into, parent, table, copies);
    for (const Copy& c : copies) {
        for (const FieldInfo* f : c.type->AllFields()) f->remap(static_cast<Component*>(c.component), table);
    }
    into.EndBuild();
    return root;
}

SceneObject* Instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation, Transform* parent) {
    Scene* scene = parent ? &parent->GetScene() : Scene::Current();
    if (!scene) {
        Log::Write("Instantiate '" + source.Name() + "': no scene is running");
        return nullptr;
    }
    scene->BeginBuild();
    SceneObject* root = CloneTree(source, *scene, parent);
    root->GetTransform().SetPositionAndRotation(position, rotation);
    scene->EndBuild();
    scene->Activate(*root);
    return root;
}

SceneObject* Prefab::Instantiate(const Vec3& position, const Quat& rotation, Transform* parent) const {
    if (!m_root) {
        Log::Write("Instantiate: prefab '" + m_path + "' was unloaded");
        return nullptr;
    }
    return ::Instantiate(*m_root, position, rotation, parent);
}

SceneObject* Prefab::Instantiate(Transform* parent) const {
    if (!m_root) {
        Log::Write("Instantiate: prefab '" + m_path + "' was unloaded");
        return nullptr;
    }
    Scene* scene = parent ? &parent->GetScene() : Scene::Current();
    if (!scene) {
        Log::Write("Instantiate '" + m_path + "': no scene is running");
        return nullptr;
    }
    SceneObject* root = CloneTree(*m_root, *scene, parent);
    scene->Activate(*root);
    return root;
}
