/*
 * Copies object trees into a scene and starts the copies. The work is done by TreeCopy through
 * CloneTree, which leaves the copy inactive; the Instantiate functions choose the scene, place the
 * root and then activate it.
 */
#include "engine/data/Prefab.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/TreeCopy.h"

#include <cstdint>

SceneObject* CloneTree(const SceneObject& source, Scene& into, Transform* parent) {
    TreeCopy copy(source, into, parent);
    copy.Step(SIZE_MAX);
    return copy.Root();
}

SceneObject* Instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation,
                         Transform* parent) {
    // A parent decides the scene; the current scene counts only without one.
    Scene* scene = parent ? &parent->GetScene() : Scene::Current();
    if (!scene) {
        Log::Write("Instantiate '" + source.Name() + "': no scene is running");
        return nullptr;
    }
    scene->BeginBuild();
    SceneObject* root = CloneTree(source, *scene, parent);
    // Placed before Activate, so creation hooks already see the final position and rotation.
    root->GetTransform().SetPositionAndRotation(position, rotation);
    scene->EndBuild();
    scene->Activate(*root);
    return root;
}

SceneObject* Prefab::Instantiate(const Vec3& position, const Quat& rotation, Transform* parent) const {
    // A holder's shared pointer can outlive the tree, since ClearCache destroys it and nulls the
    // root.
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
    // No placement is given, so the copy keeps the template's own local one.
    SceneObject* root = CloneTree(*m_root, *scene, parent);
    scene->Activate(*root);
    return root;
}
