/*
 * Collects blended items in any order and sorts small depth and index pairs instead of the items
 * themselves, which stay where they were added.
 */
#include "engine/render/TransparentQueue.h"

#include <algorithm>

void TransparentQueue::Reserve(size_t items) {
    m_items.reserve(items);
}

void TransparentQueue::Clear() {
    m_items.clear();
    m_order.clear();
}

void TransparentQueue::AddMesh(float depth, const Mesh& mesh, bool open, bool mirrored,
                               const Material* material, uint32_t instance) {
    m_items.push_back({depth, false, &mesh, open, mirrored, material, instance, 1, nullptr});
}

void TransparentQueue::AddDynamic(float depth, const Material* material, uint32_t first, uint32_t count,
                                  const Texture* texture) {
    m_items.push_back({depth, true, nullptr, false, false, material, first, count, texture});
}

// Appends to the order, so it runs once after each Clear; a second run would list every item
// twice.
void TransparentQueue::Sort() {
    for (size_t i = 0; i < m_items.size(); ++i)
        m_order.push_back({m_items[i].depth, static_cast<uint32_t>(i)});
    // Depths 2, 9, 5 give indices 1, 2, 0.
    std::sort(m_order.begin(), m_order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}
