#pragma once

#include "engine/data/Prefab.h"
#include "engine/data/TreeCopy.h"

#include <cstddef>
#include <memory>
#include <vector>

class Scene;

/// Copies of level templates made a few objects per frame before they are needed, so that a
/// restart, a continue or the next level only puts a ready copy into play instead of copying a
/// whole level in one frame. The copies wait as inactive roots of the scene.
class LevelPreloader {
public:
    LevelPreloader() = default;
    LevelPreloader(const LevelPreloader&) = delete;
    LevelPreloader& operator=(const LevelPreloader&) = delete;
    ~LevelPreloader();

    /// Keeps a copy of each of these template indices on its way (the others are dropped) and
    /// copies up to `objects` more objects of the first unfinished one. A template not read yet
    /// is read here; one that cannot be read is left to its load, which reports it.
    void Prepare(const std::vector<int>& indices, Scene& scene, size_t objects);
    /// The copy of template `index`, finished at once if need be (inactive, hooks not run), and
    /// whether its root is to be active; null when none was started.
    SceneObject* Take(int index, bool& rootActive);
    /// Drops every copy (the objects go at the end of the frame).
    void Clear();

private:
    struct Copy {
        int index = -1;
        std::shared_ptr<const Prefab> level;
        std::unique_ptr<TreeCopy> tree;
    };
    std::vector<Copy> m_copies;
    std::vector<int> m_unreadable; ///< templates that failed to read: not tried again here
};
