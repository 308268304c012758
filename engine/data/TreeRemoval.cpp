#include "engine/data/TreeRemoval.h"

#include "engine/core/Scene.h"

TreeRemoval::TreeRemoval(SceneObject& root) {
    root.SetActive(false);
    root.GetScene().CancelInvokesIn(root);
    m_root = root;
    m_path.emplace_back(root);
}

bool TreeRemoval::Step(size_t objects) {
    // Depth first: an object goes once its children have gone, so each deletion is of one object
    // and no step walks more of the tree than it deletes.
    for (size_t deleted = 0; deleted < objects && !m_path.empty();) {
        SceneObject* o = m_path.back().Get();
        if (!o || o->IsDestroyed()) {
            m_path.pop_back(); // gone meanwhile, or left to the end of the frame
            continue;
        }
        const auto& children = o->GetTransform().Children();
        if (!children.empty()) {
            m_path.emplace_back(children.back()->GetSceneObject());
            continue;
        }
        m_path.pop_back();
        o->GetScene().DestroyImmediate(o);
        ++deleted;
    }
    return Done();
}
