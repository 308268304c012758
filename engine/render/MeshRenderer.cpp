/*
 * Connects a scene object to a shared procedural mesh. SetMesh and reflection only change the
 * description; GetMesh compares it with the cached one on each call and fetches a mesh when they
 * differ. OnEnable and OnDisable add the renderer to the scene's RenderWorld and take it out again
 * through m_renderSlot.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderWorld.h"

REGISTER_ENUM(MeshKind, {{"Box", static_cast<int>(MeshKind::Box)},
                         {"Cylinder", static_cast<int>(MeshKind::Cylinder)},
                         {"Sphere", static_cast<int>(MeshKind::Sphere)},
                         {"Capsule", static_cast<int>(MeshKind::Capsule)},
                         {"Plane", static_cast<int>(MeshKind::Plane)},
                         {"Cone", static_cast<int>(MeshKind::Cone)},
                         {"Torus", static_cast<int>(MeshKind::Torus)},
                         {"Ring", static_cast<int>(MeshKind::Torus)},
                         {"Quad", static_cast<int>(MeshKind::Quad)}});

void MeshRenderer::SetMesh(MeshKind kind, const Vec3& size, int segments) {
    m_mesh = kind;
    m_size = size;
    m_segments = segments;
}

const Mesh& MeshRenderer::GetMesh() const {
    if (!m_cached || m_cachedKind != m_mesh || m_cachedSize != m_size || m_cachedSegments != m_segments) {
        m_cached = Mesh::Get(m_mesh, m_size, m_segments);
        m_cachedKind = m_mesh;
        m_cachedSize = m_size;
        m_cachedSegments = m_segments;
        // The reduced meshes show the old shape, so they are dropped with it.
        for (Detail& d : m_details)
            d = {};
    }
    return *m_cached;
}

const Mesh& MeshRenderer::GetMesh(int segments) const {
    // Called first even if a reduced mesh is wanted, because it clears m_details after a change of
    // shape.
    const Mesh& full = GetMesh();
    bool round = m_mesh != MeshKind::Box && m_mesh != MeshKind::Plane && m_mesh != MeshKind::Quad;
    if (!round || segments >= m_segments) return full;
    for (Detail& d : m_details) {
        if (d.mesh && d.segments == segments) return *d.mesh;
    }
    for (Detail& d : m_details) {
        if (!d.mesh) {
            d = {Mesh::Get(m_mesh, m_size, segments), segments};
            return *d.mesh;
        }
    }
    // With all three slots taken, the first is replaced. SegmentsForPixels gives just three
    // reduced counts, 8, 12 and 16, so its results fit without this.
    m_details[0] = {Mesh::Get(m_mesh, m_size, segments), segments};
    return *m_details[0].mesh;
}

int MeshRenderer::SegmentsForPixels(float diameterPixels) {
    // Steps of a few pixels each keep the outline round to the eye.
    if (diameterPixels < 20) return 8;
    if (diameterPixels < 48) return 12;
    if (diameterPixels < 96) return 16;
    // A count at or above m_segments makes GetMesh(int) return the full mesh.
    return 1 << 20;
}

void MeshRenderer::OnEnable() {
    GetScene().System<RenderWorld>().m_meshes.Add(this, m_renderSlot);
}

void MeshRenderer::OnDisable() {
    if (auto* world = GetScene().FindSystem<RenderWorld>()) world->m_meshes.Remove(m_renderSlot);
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Base<Renderer>()
        .Field("mesh", &MeshRenderer::m_mesh)
        .Field("size", &MeshRenderer::m_size)
        .Field("segments", &MeshRenderer::m_segments);
}

REGISTER_TYPE(MeshRenderer);
