#pragma once

#include "engine/core/Reflection.h"

#include <memory>
#include <string>
#include <string_view>

class Prefab;
class PrefabLoad;

/// A template named in content but read only when it is first asked for, so that a scene can
/// list many of them and pay only for those it uses. Copies name the same file; the prefab
/// cache keeps what was read.
class LazyPrefab {
public:
    LazyPrefab() = default;
    explicit LazyPrefab(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }
    /// False for an empty entry (null in content).
    explicit operator bool() const { return !m_path.empty(); }

    /// The template, read and built on the first call; null with the loader's message naming
    /// the file, the JSON pointer and the fault.
    std::shared_ptr<const Prefab> Get(std::string& error) const;
    /// True once the template is built and a Get costs nothing.
    bool IsLoaded() const;
    /// Reads and parses the file on a worker thread, so that a later Get only builds the tree.
    void ReadAhead() const;
    /// The template loaded a share per step instead of at once (see PrefabLoad).
    std::unique_ptr<PrefabLoad> LoadInSteps() const;

private:
    std::string m_path;
};

/// In content a template path (or null): checked to stay inside the content folder, not read.
template <> struct FieldTraits<LazyPrefab> {
    static bool Read(LazyPrefab& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e);
    static void Remap(LazyPrefab&, const RemapTable&) {}
    static nlohmann::json Write(const LazyPrefab& v) {
        return v ? nlohmann::json(v.Path()) : nlohmann::json();
    }
};
