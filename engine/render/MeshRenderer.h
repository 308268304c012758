#pragma once

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

#include <array>
#include <memory>

/// Draws one procedural mesh with a material. Content: {"type": "MeshRenderer", "mesh": "Box",
/// "size": [1, 1, 1], "segments": 24, "material": ...}; "Ring" names the torus. Below a canvas
/// it is drawn with the interface (UIModel), not in the world.
class MeshRenderer : public Renderer {
public:
    MeshKind Kind() const { return m_mesh; }
    Vec3 Size() const { return m_size; }
    int Segments() const { return m_segments; }
    void SetMesh(MeshKind kind, const Vec3& size, int segments = 24);
    /// The mesh for the current kind, size and segments (shared with equal renderers).
    const Mesh& GetMesh() const;
    /// The same shape with at most `segments` steps around (small on screen needs fewer); shapes
    /// without round parts ignore it.
    const Mesh& GetMesh(int segments) const;
    /// Fewer segments than these for round shapes this many pixels across, at most.
    static int SegmentsForPixels(float diameterPixels);

    ShaderKind DefaultShader() const override { return ShaderKind::Day; }

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<MeshRenderer>& t);

    size_t m_renderSlot = static_cast<size_t>(-1); ///< place in the scene's render list
    mutable uint64_t m_uiStamp = 0;                ///< stamp of the last UI list that drew it

private:
    MeshKind m_mesh = MeshKind::Box;
    Vec3 m_size{1, 1, 1}; ///< the box the shape fills, in local units
    int m_segments = 24;
    struct Detail {
        std::shared_ptr<const Mesh> mesh;
        int segments = 0;
    };
    mutable std::array<Detail, 3> m_details; ///< reduced meshes, for the current shape
    mutable std::shared_ptr<const Mesh> m_cached;
    mutable MeshKind m_cachedKind = MeshKind::Box;
    mutable Vec3 m_cachedSize{0};
    mutable int m_cachedSegments = 0;
};
