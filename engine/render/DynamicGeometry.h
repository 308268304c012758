#pragma once

#include "engine/math/Color.h"
#include "engine/math/Math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GLApi.h"

class Material;
class RenderWorld;
struct RenderStats;
struct RenderView;
class Texture;
class TrailRenderer;
class TransparentQueue;

/// A vertex built on the CPU each frame, already in world space.
struct DynamicVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv; ///< v up, as on meshes
    Vec4 color;
};

/// The geometry rebuilt every frame: contact shadows, sprites, trails and particles, as
/// triangles in one stream buffer, each run a blended item of the frame.
class DynamicGeometry {
public:
    DynamicGeometry() = default;
    ~DynamicGeometry();
    DynamicGeometry(const DynamicGeometry&) = delete;
    DynamicGeometry& operator=(const DynamicGeometry&) = delete;

    /// Makes the vertex array and its buffer.
    void Init();

    void Clear() { m_vertices.clear(); }
    /// Builds the world's shadows, sprites, trails and particles as seen from `view` and queues
    /// each as a blended item.
    void Collect(RenderWorld& world, const RenderView& view, TransparentQueue& queue);

    /// Hands the frame's vertices to the GL.
    void Upload();
    /// The triangles of vertices `first` to `first + count`, from both sides.
    void Draw(uint32_t first, uint32_t count, RenderStats& stats);

    /// Points attribute `index` at `components` floats at `offset` of a vertex.
    static void PointAttribute(GLuint index, GLint components, size_t offset);

private:
    uint32_t Size() const { return static_cast<uint32_t>(m_vertices.size()); }
    /// a b c d go round the quad; uvA belongs to a, uvC to c.
    void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec2& uvA, const Vec2& uvC,
                 const Color& color);
    /// Queues the vertices from `first` on, if any, as one item at the depth of `at`.
    void Queue(TransparentQueue& queue, const RenderView& view, const Vec3& at, const Material* material,
               uint32_t first, const Texture* texture = nullptr);

    void CollectShadows(RenderWorld& world, TransparentQueue& queue);
    void CollectSprites(RenderWorld& world, const RenderView& view, TransparentQueue& queue);
    void CollectTrails(RenderWorld& world, const RenderView& view, TransparentQueue& queue);
    void AddTrail(const TrailRenderer& trail, const Vec3& cameraPos, float now);
    void CollectParticles(RenderWorld& world, const RenderView& view, TransparentQueue& queue);

    std::vector<DynamicVertex> m_vertices;
    GLuint m_vao = 0, m_vbo = 0;
    size_t m_capacity = 0; ///< bytes
};
