/*
 * Walks the source tree with an explicit stack instead of recursion, so the copy can stop after
 * any object and go on at the next Step. CopyOne makes one object and enters the source ids with
 * their copies' ids in m_table; fields are first copied as they are. When the stack runs empty,
 * Step passes each copied component's fields through the table, which turns references within the
 * tree to the copies.
 */
#include "engine/data/TreeCopy.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>

TreeCopy::TreeCopy(const SceneObject& source, Scene& into)
    : m_into(into), m_sourceActive(source.ActiveSelf()) {
    m_pending.push_back({&source, nullptr});
}

TreeCopy::TreeCopy(const SceneObject& source, Scene& into, Transform* parent)
    : m_into(into), m_holdInactive(false), m_sourceActive(source.ActiveSelf()) {
    m_pending.push_back({&source, parent});
}

SceneObject* TreeCopy::CopyOne(const SceneObject& src, Transform* parent) {
    SceneObject* dst = m_into.CreateObject(src.Name(), parent);
    dst->SetTag(src.Tag());
    dst->SetLayer(src.Layer());
    dst->SetActive(src.ActiveSelf());
    const Transform& st = src.GetTransform();
    Transform& dt = dst->GetTransform();
    dt.SetLocalPosition(st.LocalPosition());
    dt.SetLocalRotation(st.LocalRotation());
    dt.SetLocalScale(st.LocalScale());
    m_table.Add(src.Id(), dst->Id());
    m_table.Add(st.Id(), dt.Id());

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
        for (const FieldInfo* f : type->AllFields())
            f->Copy(static_cast<Component*>(nc), static_cast<const Component*>(&c));
        m_table.Add(c.Id(), nc->Id());
        m_copies.push_back({nc, type});
    }
    return dst;
}

bool TreeCopy::Step(size_t objects) {
    if (m_done) return true;
    m_into.BeginBuild();
    for (size_t made = 0; made < objects && !m_pending.empty(); ++made) {
        const Pending next = m_pending.back();
        m_pending.pop_back();
        // The id stays set after the root is destroyed, so a later entry is not taken for the
        // root.
        const bool isRoot = m_root.Id().IsNull();
        // Its children are never pushed, so the whole subtree below it is dropped too.
        if (!isRoot && !next.parent) continue; // its parent was destroyed meanwhile
        SceneObject* dst = CopyOne(*next.source, next.parent.Get());
        if (isRoot) {
            if (m_holdInactive) dst->SetActive(false);
            m_root = dst;
        }
        // Children in order: the first is copied next.
        const auto& children = next.source->GetTransform().Children();
        // Pushed in reverse because the stack is taken from the back: children A, B, C go in as C,
        // B, A, so A and its subtree are copied before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!(*it)->GetSceneObject().IsDestroyed())
                m_pending.push_back({&(*it)->GetSceneObject(), &dst->GetTransform()});
        }
    }
    if (m_pending.empty()) {
        m_table.Seal();
        // This waits for the last object because a field may refer to one copied many steps later,
        // whose id was not in the table before.
        for (const Copied& c : m_copies) {
            Component* component = c.component.Get();
            if (!component) continue;
            for (const FieldInfo* f : c.type->AllFields())
                f->Remap(component, m_table);
        }
        m_copies.clear();
        m_table.Clear();
        m_done = true;
    }
    m_into.EndBuild();
    return m_done;
}
