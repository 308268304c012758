/*
 * Draws many copies of a mesh in one call, reading each copy's placement from a shared instance
 * buffer. Init comes first, with the GL context current; then each frame clears, adds its
 * placements, uploads them once and issues draws over index ranges of that list. A draw binds the
 * mesh's vertex array, creating it if this context has none, and then aims its instance attributes
 * at the first placement wanted.
 */
#include "engine/render/MeshInstances.h"

#include "engine/platform/DriverAllocationScope.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderStats.h"

#include <algorithm>

MeshInstance MeshInstance::Place(const Mat4& model) {
    // The inverse transpose keeps normals perpendicular under uneven scale. For scale (2, 1, 1),
    // normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the stretched tangent (2, -1,
    // 0). The upper 3x3 part must be invertible.
    return {model, glm::transpose(glm::inverse(glm::mat3(model)))};
}

MeshInstances::~MeshInstances() {
    if (!m_buffer) return; // no Init, no context: GL may not be called
    DriverAllocationScope driver;
    glDeleteBuffers(1, &m_buffer);
}

void MeshInstances::Init(uint32_t context) {
    m_context = context;
    glGenBuffers(1, &m_buffer);
}

void MeshInstances::Upload() {
    size_t bytes = m_instances.size() * sizeof(MeshInstance);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Grows at least twofold and never shrinks: from 1000 bytes, a need of 1200 gives 2000 and a
    // need of 2500 gives 2500.
    if (bytes > m_capacity) m_capacity = std::max(bytes, m_capacity * 2);
    // Passing null asks for new storage, so the driver need not wait for draws still reading the
    // last upload.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_instances.data());
}

void MeshInstances::Draw(const Mesh& mesh, bool open, bool mirrored, uint32_t first, uint32_t count,
                         RenderStats& stats) {
    if (mesh.Indices().empty() || count == 0) return;
    if (open) glDisable(GL_CULL_FACE);
    // Clockwise is the front by default; a negative scale reverses the winding on screen. Each
    // draw sets this, so no state carries over from the one before.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    BindMesh(mesh);
    // Must follow BindMesh, because attribute pointers are recorded in the bound vertex array.
    PointInstances(first);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.Indices().size()), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(count));
    // Culling is expected to be on outside this call.
    if (open) glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
    stats.meshesDrawn += static_cast<int>(count);
}

void MeshInstances::BindMesh(const Mesh& m) {
    // Handles count only for the context that made them; under another context id, new objects are
    // made and the old numbers overwritten.
    if (m.m_gpuContext == m_context && m.m_gpuVertexArray != 0) {
        glBindVertexArray(m.m_gpuVertexArray);
        return;
    }
    glGenVertexArrays(1, &m.m_gpuVertexArray);
    glGenBuffers(1, &m.m_gpuVertexBuffer);
    glGenBuffers(1, &m.m_gpuIndexBuffer);
    m.m_gpuContext = m_context;
    glBindVertexArray(m.m_gpuVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m.m_gpuVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.Vertices().size() * sizeof(MeshVertex)),
                 m.Vertices().data(), GL_STATIC_DRAW);
    // The vertex array remembers this binding, so it must be bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.m_gpuIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.Indices().size() * sizeof(uint32_t)),
                 m.Indices().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    for (GLuint a = 0; a < 7; ++a) {
        glEnableVertexAttribArray(kModelAttrib + a);
        // Divisor 1 advances these seven attributes (four model columns, three normal columns)
        // once per instance instead of per vertex.
        glVertexAttribDivisor(kModelAttrib + a, 1);
    }
}

/// Points the bound mesh's instance attributes at instance `first` (GL 3.3 has no base instance).
void MeshInstances::PointInstances(uint32_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Byte offset of the first placement; each column then adds its own offset. With a 100-byte
    // MeshInstance, `first` 3 starts at 300, and model column 2 is at 332.
    size_t base = static_cast<size_t>(first) * sizeof(MeshInstance);
    for (GLuint c = 0; c < 4; ++c) {
        glVertexAttribPointer(
            kModelAttrib + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
            reinterpret_cast<void*>(base + offsetof(MeshInstance, model) + c * sizeof(Vec4)));
    }
    for (GLuint c = 0; c < 3; ++c) {
        glVertexAttribPointer(
            kNormalAttrib + c, 3, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
            reinterpret_cast<void*>(base + offsetof(MeshInstance, normal) + c * sizeof(Vec3)));
    }
}

void MeshInstances::IdentityPlacement() {
    // These constants feed an attribute only while its array is disabled, one matrix column per
    // call.
    glVertexAttrib4f(kModelAttrib, 1, 0, 0, 0);
    glVertexAttrib4f(kModelAttrib + 1, 0, 1, 0, 0);
    glVertexAttrib4f(kModelAttrib + 2, 0, 0, 1, 0);
    glVertexAttrib4f(kModelAttrib + 3, 0, 0, 0, 1);
    glVertexAttrib3f(kNormalAttrib, 1, 0, 0);
    glVertexAttrib3f(kNormalAttrib + 1, 0, 1, 0);
    glVertexAttrib3f(kNormalAttrib + 2, 0, 0, 1);
}
