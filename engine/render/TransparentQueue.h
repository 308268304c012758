#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class Material;
class Mesh;
class Texture;

/// The blended things of a frame, drawn back to front after everything opaque: meshes (one
/// instance each) and runs of dynamic vertices (shadows, sprites, trails, particles).
class TransparentQueue {
public:
    struct Item {
        float depth;
        bool dynamic;
        const Mesh* mesh; ///< meshes: drawn as one instance
        bool open, mirrored;
        const Material* material; ///< null: the default tint material
        uint32_t first, count;    ///< vertices of the dynamic geometry, or the instance
        const Texture* texture;   ///< drawn with this rather than the material's when set
    };

    void Reserve(size_t items);
    void Clear();
    void AddMesh(float depth, const Mesh& mesh, bool open, bool mirrored, const Material* material,
                 uint32_t instance);
    void AddDynamic(float depth, const Material* material, uint32_t first, uint32_t count,
                    const Texture* texture);

    /// Puts the items in drawing order: the farthest first.
    void Sort();

    bool Empty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    /// The items in drawing order, after `Sort`: `f(item)` for each.
    template <class F> void ForEachBackToFront(F&& f) const {
        for (const auto& [depth, index] : m_order)
            f(m_items[index]);
    }

private:
    std::vector<Item> m_items;
    std::vector<std::pair<float, uint32_t>> m_order; ///< by depth, indices into m_items
};
