#pragma once

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

#include <cstddef>
#include <vector>

class Scene;

/// A copy of an object tree made a few objects at a time, so that a large template (a level) can
/// be copied over several frames. Until it is done the copy is an inactive root of the scene: no
/// hooks run, nothing ticks, draws or collides. Every reference inside the tree is pointed at its
/// copy when the last object is made. The source must stay unchanged and alive meanwhile.
class TreeCopy {
public:
    /// A copy to put into play later: made as an inactive root of `into`.
    TreeCopy(const SceneObject& source, Scene& into);
    /// A copy made under `parent` (or as a root) as the source is, active or not.
    TreeCopy(const SceneObject& source, Scene& into, Transform* parent);
    TreeCopy(const TreeCopy&) = delete;
    TreeCopy& operator=(const TreeCopy&) = delete;

    /// Copies up to `objects` more objects; true once the whole tree is copied.
    bool Step(size_t objects);
    bool Done() const { return m_done; }
    /// True once the first step made the root (which may have been destroyed since).
    bool Started() const { return !m_root.Id().IsNull(); }
    /// The copy's root, held inactive; null before the first step or once it was destroyed.
    SceneObject* Root() const { return m_root.Get(); }
    /// Whether the source root is active, which the copy takes when it is put into play.
    bool SourceActive() const { return m_sourceActive; }

private:
    struct Pending {
        const SceneObject* source;
        Ref<Transform> parent;
    };
    struct Copied {
        Ref<Component> component;
        const TypeInfo* type;
    };

    SceneObject* CopyOne(const SceneObject& src, Transform* parent);

    Scene& m_into;
    std::vector<Pending> m_pending; ///< objects still to copy, the next one last
    RemapTable m_table;
    std::vector<Copied> m_copies;
    Ref<SceneObject> m_root;
    bool m_holdInactive = true;
    bool m_sourceActive = true;
    bool m_done = false;
};
