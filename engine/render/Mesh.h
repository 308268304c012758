#pragma once

#include "engine/math/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

/// The procedural shapes a mesh renderer can show.
enum class MeshKind { Box, Cylinder, Sphere, Capsule, Plane, Cone, Torus, Quad };

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

/// Triangles in the object's own space. Every shape fills the box `size` centred on the origin:
/// a box is that box; sphere, cylinder, capsule and cone have their diameters along x and z and
/// their height along y (the cone's tip up); a plane lies in x-z facing up; a quad lies in x-y
/// facing -z (towards a camera looking along +z); a torus (ring) lies in x-z with outer
/// diameters x and z and tube thickness y.
class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::vector<MeshVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    Vec3 BoundsMin() const { return m_boundsMin; }
    Vec3 BoundsMax() const { return m_boundsMax; }
    /// Radius of a sphere around the origin holding every vertex.
    float BoundingRadius() const { return m_boundingRadius; }

    /// A new mesh of the shape; `segments` (at least 3) is the number of steps around round shapes.
    static std::unique_ptr<Mesh> Generate(MeshKind kind, const Vec3& size, int segments = 24);
    /// The same shape shared: generated once per kind, size and segments.
    static std::shared_ptr<const Mesh> Get(MeshKind kind, const Vec3& size, int segments = 24);

    /// Builds from raw triangles; faces are turned so that they face along their vertex normals.
    void Set(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices);

    // GL objects, owned by the renderer (see GpuResources).
    mutable unsigned m_gpuVertexArray = 0;
    mutable unsigned m_gpuVertexBuffer = 0;
    mutable unsigned m_gpuIndexBuffer = 0;
    mutable uint32_t m_gpuContext = 0;

private:
    std::vector<MeshVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    Vec3 m_boundsMin{0};
    Vec3 m_boundsMax{0};
    float m_boundingRadius = 0;
};
