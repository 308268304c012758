#pragma once

#include "engine/data/Prefab.h"
#include "engine/data/PrefabLoad.h"
#include "engine/data/TreeCopy.h"
#include "engine/data/TreeRemoval.h"

#include <cstddef>
#include <memory>
#include <vector>

class Scene;

/// Levels made and unmade out of play a few objects per frame, so that a restart, a continue, a
/// skip or the next level only swaps a ready copy for the old level instead of copying one whole
/// level and deleting another in one frame. Copies wait as inactive roots of the scene.
class LevelPreloader {
public:
    LevelPreloader() = default;
    LevelPreloader(const LevelPreloader&) = delete;
    LevelPreloader& operator=(const LevelPreloader&) = delete;
    ~LevelPreloader();

    /// One frame's work of up to `objects` objects: the deletion of retired levels first; then a
    /// copy of each of these template indices kept on its way (the others are retired), the
    /// first unfinished one advanced. A template not built yet is loaded a share per frame first
    /// (PrefabLoad); one that cannot be loaded is left to its load, which reports it.
    void Prepare(const std::vector<int>& indices, Scene& scene, size_t objects);
    /// The copy of template `index`, finished at once if need be (inactive, hooks not run), and
    /// whether its root is to be active; null when none was started or its template is broken.
    SceneObject* Take(int index, Scene& scene, bool& rootActive);
    /// Takes a level out of play at once; its objects are deleted by the next calls of Prepare.
    void Retire(SceneObject& level);
    /// Drops every copy and deletes the retired levels (the objects go at the end of the frame).
    void Clear();

    /// A fresh copy of a level, before it goes into play, holds its stages inactive: each wakes
    /// when the level first shows it, so a level's start wakes and hides none it does not show.
    static void HoldStagesBack(SceneObject& level);

private:
    struct Copy {
        int index = -1;
        std::unique_ptr<PrefabLoad> load; ///< until the template is built and its file freed
        bool broken = false;              ///< the template failed to load
        std::shared_ptr<const Prefab> level;
        std::unique_ptr<TreeCopy> tree;
        size_t stagesWithMarkers = 0; ///< stages whose preview markers are made, in stage order
    };
    /// Whether the copy can still be played: its template is (or is being) there, and its tree
    /// was not destroyed under it.
    static bool Usable(const Copy& copy);
    /// Advances a copy by up to `objects` objects; false when it has nothing left to do.
    static bool Advance(Copy& copy, Scene& scene, size_t objects);
    /// The template of a copy still loading, built at once.
    static void FinishLoad(Copy& copy, Scene& scene);
    /// The template is there (or failed): the copy can begin.
    static void Loaded(Copy& copy, Scene& scene);

    std::vector<Copy> m_copies;
    std::vector<TreeRemoval> m_removals;
    std::vector<int> m_unreadable; ///< templates that failed to read: not tried again here
};
