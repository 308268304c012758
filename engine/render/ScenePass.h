#pragma once

#include "engine/render/GLPrograms.h"
#include "engine/render/MeshInstances.h"
#include "engine/render/TransparentQueue.h"

#include <array>
#include <cstdint>
#include <vector>

class DynamicGeometry;
class GLTextures;
class Material;
class Mesh;
class MeshRenderer;
class RenderWorld;
struct RenderStats;
struct RenderView;

/// The world's meshes and blended things: culled against the view, opaque meshes batched by
/// material and mesh into instanced draws, then everything blended back to front.
class ScenePass {
public:
    ScenePass(GLPrograms& programs, GLTextures& textures, MeshInstances& instances, DynamicGeometry& dynamic);

    void Reserve();
    void Clear();
    /// Gathers what `view` sees of `world`; renderers stamped `uiStamp` (when not 0) are left to
    /// the interface. No GL.
    void Prepare(RenderWorld& world, const RenderView& view, uint64_t uiStamp, RenderStats& stats);
    /// Draws what Prepare gathered. The instance buffer must hold this frame's placements.
    void Submit(const RenderView& view, RenderStats& stats);

private:
    static constexpr size_t kOpaqueKinds = 4; // Day, Night, Fill, Backdrop

    struct OpaqueDraw {
        const Mesh* mesh;
        const Material* material;
        bool open;     ///< drawn from both sides (plane, quad)
        bool mirrored; ///< negative scale turns the winding round
        MeshInstance instance;
    };
    /// Consecutive instances of one mesh with one material: one draw call.
    struct Batch {
        const Mesh* mesh;
        const Material* material;
        bool open, mirrored;
        uint32_t first, count; ///< into the instances
    };

    void Cull(RenderWorld& world, const RenderView& view, uint64_t uiStamp, RenderStats& stats);
    void Add(const MeshRenderer& renderer, const RenderView& view, const Mat4& model, float radius);
    void BuildBatches();
    void DrawOpaque(const RenderView& view, RenderStats& stats);
    void DrawTransparent(const RenderView& view, RenderStats& stats);

    GLPrograms& m_programs;
    GLTextures& m_textures;
    MeshInstances& m_instances;
    DynamicGeometry& m_dynamic;
    std::array<std::vector<OpaqueDraw>, kOpaqueKinds> m_opaque;
    std::array<std::vector<Batch>, kOpaqueKinds> m_batches;
    TransparentQueue m_transparent;
};
