#include "game/LevelPreloader.h"

#include "engine/core/Scene.h"
#include "game/AssetCointainer.h"

#include <algorithm>
#include <cstdint>

namespace {
void Drop(TreeCopy& tree) {
    if (SceneObject* root = tree.Root()) root->GetScene().Destroy(root);
}
} // namespace

LevelPreloader::~LevelPreloader() {
    Clear();
}

void LevelPreloader::Clear() {
    for (Copy& c : m_copies)
        if (c.tree) Drop(*c.tree);
    m_copies.clear();
}

void LevelPreloader::Prepare(const std::vector<int>& indices, Scene& scene, size_t objects) {
    std::erase_if(m_copies, [&](Copy& c) {
        const bool keep = std::find(indices.begin(), indices.end(), c.index) != indices.end() &&
                          c.level->HasTree() && (!c.tree->Started() || c.tree->Root());
        if (!keep && c.tree) Drop(*c.tree);
        return !keep;
    });
    const AssetCointainer* assets = AssetCointainer::Instance();
    for (int index : indices) {
        if (std::any_of(m_copies.begin(), m_copies.end(), [&](const Copy& c) { return c.index == index; }))
            continue;
        if (!assets || std::find(m_unreadable.begin(), m_unreadable.end(), index) != m_unreadable.end())
            continue;
        std::string error;
        Copy copy;
        copy.index = index;
        copy.level = assets->GetLevel(index, error);
        if (!copy.level) {
            m_unreadable.push_back(index);
            continue;
        }
        copy.tree = std::make_unique<TreeCopy>(copy.level->Root(), scene);
        m_copies.push_back(std::move(copy));
        break; // one new template per frame: reading one is work enough
    }
    for (Copy& c : m_copies) {
        if (c.tree->Done()) continue;
        c.tree->Step(objects);
        break;
    }
}

SceneObject* LevelPreloader::Take(int index, bool& rootActive) {
    auto it = std::find_if(m_copies.begin(), m_copies.end(), [&](const Copy& c) { return c.index == index; });
    if (it == m_copies.end()) return nullptr;
    Copy copy = std::move(*it);
    m_copies.erase(it);
    if (!copy.level->HasTree() || (copy.tree->Started() && !copy.tree->Root())) return nullptr;
    copy.tree->Step(SIZE_MAX);
    rootActive = copy.tree->SourceActive();
    return copy.tree->Root();
}
