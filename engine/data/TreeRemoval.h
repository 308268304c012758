#pragma once

#include "engine/core/SceneObject.h"

#include <cstddef>
#include <vector>

/// An object tree taken out of play at once and deleted a few objects at a time, so that a large
/// tree (a level) does not spend one frame on its whole deletion. The root goes inactive at once
/// (nothing in the tree ticks, draws or collides any more) and the tree's delayed calls are
/// dropped, as a destroy would; each step then deletes some objects, children before parents.
class TreeRemoval {
public:
    explicit TreeRemoval(SceneObject& root);

    /// Deletes up to `objects` more objects; true once the whole tree is gone.
    bool Step(size_t objects);
    bool Done() const { return m_path.empty(); }
    /// The root while it is not deleted yet.
    SceneObject* Root() const { return m_root.Get(); }

private:
    Ref<SceneObject> m_root;
    std::vector<Ref<SceneObject>> m_path; ///< from the root to the object looked at now
};
