#pragma once

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

/// A template of an object tree, loaded once from a prefab file and copied on every Instantiate.
class Prefab {
public:
    const std::string& Path() const { return m_path; }
    /// The template tree; it never ticks. Read it, never change it.
    const SceneObject& Root() const { return *m_root; }
    /// False once the cache that held it was cleared: the tree is gone.
    bool HasTree() const { return m_root != nullptr; }
    /// Objects in the template's tree, its root among them.
    size_t ObjectCount() const { return m_objectCount; }

    /// A fresh copy at a world position and rotation, under `parent` (or a root of the current
    /// scene). Its creation hooks have all run when this returns.
    SceneObject* Instantiate(const Vec3& position, const Quat& rotation, Transform* parent = nullptr) const;
    SceneObject* Instantiate(Transform* parent = nullptr) const;

    /// Loads (once) and caches a prefab file under the content folder.
    static std::shared_ptr<const Prefab> Load(std::string_view path, std::string& error);
    /// For template fields: the value is the prefab's path.
    static std::shared_ptr<const Prefab> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                   std::string& error);
    /// True when the file is built and cached, so a Load costs a look-up.
    static bool IsLoaded(std::string_view path);
    /// Reads and parses the file and the templates it names on a worker thread; the next Loads
    /// of them build from that text. A fault found there is reported by that Load, as if it were
    /// read then.
    static void ReadAhead(std::string_view path);
    /// Off: ReadAhead does nothing and no worker is ever started (for programs that fork, and
    /// the browser); a PrefabLoad then reads a file per step instead.
    static void SetReadAheadThreads(bool allowed);
    static bool ReadAheadThreads();
    /// Waits for the workers still reading and forgets what was read ahead (at the end of a run,
    /// so that no worker outlives it).
    static void DropReadAhead();
    /// Forgets every cached prefab (tests; live copies are unaffected).
    static void ClearCache();

private:
    friend class SceneLoader;
    friend class PrefabLoad;
    std::string m_path;
    SceneObject* m_root = nullptr;
    size_t m_objectCount = 1;
};

/// Copies a tree into a scene: names, flags, local placement and every registered field, with
/// each reference to an object or component inside the tree pointed at its copy. Hooks are held
/// back; the caller places the copy and then calls Scene::Activate.
SceneObject* CloneTree(const SceneObject& source, Scene& into, Transform* parent);

/// Copy of a live object or a template at a world position; hooks have run when this returns.
SceneObject* Instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation,
                         Transform* parent = nullptr);
