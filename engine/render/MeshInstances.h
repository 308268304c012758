#pragma once

#include "engine/math/Math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GLApi.h"

class Mesh;
struct RenderStats;

/// Placement of one drawn mesh, as the vertex shader reads it per instance.
struct MeshInstance {
    Mat4 model;
    glm::mat3 normal;

    static MeshInstance Place(const Mat4& model);
};

/// A frame's mesh placements in one instance buffer, and the instanced draws that read them.
/// A mesh's vertex array is made on its first draw.
class MeshInstances {
public:
    static constexpr GLuint kModelAttrib = 4, kNormalAttrib = 8;

    MeshInstances() = default;
    ~MeshInstances();
    MeshInstances(const MeshInstances&) = delete;
    MeshInstances& operator=(const MeshInstances&) = delete;

    /// Makes the instance buffer; `context` is the GL context's id.
    void Init(uint32_t context);

    void Clear() { m_instances.clear(); }
    /// Adds a placement; its index is `Count()` before the call.
    void Add(const MeshInstance& instance) { m_instances.push_back(instance); }
    uint32_t Count() const { return static_cast<uint32_t>(m_instances.size()); }

    /// Hands the frame's placements to the GL.
    void Upload();
    /// `count` instances of `mesh` from instance `first` on; `open` meshes show both sides,
    /// `mirrored` ones (negative scale) wind the other way.
    void Draw(const Mesh& mesh, bool open, bool mirrored, uint32_t first, uint32_t count, RenderStats& stats);

    /// Identity placement for geometry already in world space (no instance arrays bound).
    static void IdentityPlacement();

private:
    void BindMesh(const Mesh& mesh);
    void PointInstances(uint32_t first);

    uint32_t m_context = 0;
    std::vector<MeshInstance> m_instances;
    GLuint m_buffer = 0;
    size_t m_capacity = 0; ///< bytes
};
