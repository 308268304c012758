/*
 * Holds only a template's path and hands each request on to the prefab cache under that path. An
 * empty path stands for no template and is answered here, without asking the cache.
 */
#include "engine/data/LazyPrefab.h"

#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/PrefabLoad.h"

std::shared_ptr<const Prefab> LazyPrefab::Get(std::string& error) const {
    if (m_path.empty()) {
        error = "no template named";
        return nullptr;
    }
    return Prefab::Load(m_path, error);
}

bool LazyPrefab::IsLoaded() const {
    return !m_path.empty() && Prefab::IsLoaded(m_path);
}

void LazyPrefab::ReadAhead() const {
    if (!m_path.empty()) Prefab::ReadAhead(m_path);
}

std::unique_ptr<PrefabLoad> LazyPrefab::LoadInSteps() const {
    return m_path.empty() ? nullptr : std::make_unique<PrefabLoad>(m_path);
}

bool FieldTraits<LazyPrefab>::Read(LazyPrefab& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
    if (j.is_null()) {
        v = LazyPrefab();
        return true;
    }
    if (!j.is_string()) return e.message = "expected the path of a prefab file", false;
    std::string path = j.get<std::string>();
    // Only the check matters: the resolved path is dropped and the path as written in content is
    // kept, because the cache looks templates up by it.
    if (!Content::Resolve(path, e.message)) return false;
    v = LazyPrefab(std::move(path));
    return true;
}
