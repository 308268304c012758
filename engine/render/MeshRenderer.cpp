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
    }
    return *m_cached;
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
