/*
 * Turns the world's renderers into draw calls in two stages. Prepare culls the meshes, sorts the
 * opaque ones into instanced batches and queues the blended ones with the dynamic geometry by
 * depth; Submit then issues the GL calls, opaque first. Both stages share the instance buffer:
 * batches and queue items hold only offsets into it, so its contents must stay in place between
 * them. Prepare appends to its lists, so Clear has to come before it in each frame.
 */
#include "engine/render/ScenePass.h"

#include "engine/core/SceneObject.h"
#include "engine/render/DynamicGeometry.h"
#include "engine/render/Frustum.h"
#include "engine/render/GLTextures.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderView.h"
#include "engine/render/RenderWorld.h"

#include <algorithm>

ScenePass::ScenePass(GLPrograms& programs, GLTextures& textures, MeshInstances& instances,
                     DynamicGeometry& dynamic)
    : m_programs(programs), m_textures(textures), m_instances(instances), m_dynamic(dynamic) {}

void ScenePass::Reserve() {
    m_transparent.Reserve(256);
}

// Leaves the instance buffer alone; offsets taken later start from whatever count it then holds.
void ScenePass::Clear() {
    for (auto& bucket : m_opaque)
        bucket.clear();
    for (auto& b : m_batches)
        b.clear();
    m_transparent.Clear();
    m_dynamic.Clear();
}

void ScenePass::Prepare(RenderWorld& world, const RenderView& view, uint64_t uiStamp, RenderStats& stats) {
    Cull(world, view, uiStamp, stats);
    BuildBatches();
    m_dynamic.Collect(world, view, m_transparent);
    // Sorting waits until both the culled meshes and the dynamic geometry are queued, because it
    // orders only the items present.
    m_transparent.Sort();
    stats.transparentItems = static_cast<int>(m_transparent.Size());
}

void ScenePass::Cull(RenderWorld& world, const RenderView& view, uint64_t uiStamp, RenderStats& stats) {
    Frustum frustum(view.viewProjection);
    for (const MeshRenderer* r : world.m_meshes.Items()) {
        if (r->IsDestroyed()) continue;
        if (uiStamp != 0 && r->m_uiStamp == uiStamp) continue; // drawn with the interface
        const Mat4& model = r->GetTransform().LocalToWorld();
        Vec3 centre(model[3]);
        // The longest axis scales the bounding sphere, so it still encloses an unevenly scaled
        // mesh: radius 0.5 under scale (1, 3, 2) becomes 1.5.
        float scale =
            std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        float radius = r->GetMesh().BoundingRadius() * scale;
        if (!frustum.SphereVisible(centre, radius)) {
            ++stats.meshesCulled;
            continue;
        }
        Add(*r, view, model, radius);
    }
}

/// Opaque meshes go to their program's bucket; blended ones to the queue with their placement.
void ScenePass::Add(const MeshRenderer& r, const RenderView& view, const Mat4& model, float radius) {
    Vec3 centre(model[3]);
    // Round shapes small on screen are drawn with fewer segments: the software GL this runs on
    // spends most of a frame on vertices.
    const Mesh& mesh = r.GetMesh(MeshRenderer::SegmentsForPixels(view.PixelsAcross(radius * 2, centre)));
    const Material* mat =
        r.SharedMaterial() ? r.SharedMaterial().get() : &m_programs.DefaultMaterial(ShaderKind::Day);
    ShaderKind kind = mat->GetShader()->Kind();
    bool open = r.Kind() == MeshKind::Plane || r.Kind() == MeshKind::Quad;
    // An odd number of negative axes flips the winding: scale (-1, 1, 1) has determinant -1, while
    // (-1, -1, 1) has 1 and counts as unmirrored.
    bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    if (mat->GetShader()->IsTransparent()) {
        // Count is read before the placement is added, so it is the index that placement will get;
        // swapping the two calls would point the item one past it.
        m_transparent.AddMesh(view.Depth(centre), mesh, open, mirrored, mat, m_instances.Count());
        m_instances.Add(MeshInstance::Place(model));
    } else {
        // The placement travels with the draw because sorting still has to settle its position in
        // the instance buffer. The kind is a valid index here, as Tint, the one kind beyond the
        // array, took the branch above.
        m_opaque[static_cast<size_t>(kind)].push_back(
            {&mesh, mat, open, mirrored, MeshInstance::Place(model)});
    }
}

/// Same material and mesh side by side, so that each run is one instanced draw.
void ScenePass::BuildBatches() {
    for (size_t k = 0; k < kOpaqueKinds; ++k) {
        auto& draws = m_opaque[k];
        // Pointer order means nothing in itself; it only brings equal materials and meshes
        // together, material first so that switches between materials are few.
        std::sort(draws.begin(), draws.end(), [](const OpaqueDraw& a, const OpaqueDraw& b) {
            if (a.material != b.material) return a.material < b.material;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.mirrored < b.mirrored;
        });
        auto& batches = m_batches[k];
        for (const auto& d : draws) {
            // A batch ends when mesh, material or mirroring changes. With 10 instances already
            // stored, draws A, A, B give batches (first 10, count 2) and (first 12, count 1).
            if (batches.empty() || batches.back().mesh != d.mesh || batches.back().material != d.material ||
                batches.back().mirrored != d.mirrored) {
                batches.push_back({d.mesh, d.material, d.open, d.mirrored, m_instances.Count(), 0});
            }
            m_instances.Add(d.instance);
            ++batches.back().count;
        }
    }
}

void ScenePass::Submit(const RenderView& view, RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glVertexAttrib4f(3, 1, 1, 1, 1); // meshes have no vertex colours
    m_instances.Upload();
    DrawOpaque(view, stats);
    if (!m_transparent.Empty()) DrawTransparent(view, stats);
}

void ScenePass::DrawOpaque(const RenderView& view, RenderStats& stats) {
    for (size_t k = 0; k < kOpaqueKinds; ++k) {
        if (m_batches[k].empty()) continue;
        SceneProgram& p = m_programs.Use(static_cast<ShaderKind>(k), view);
        // Starts at null for each kind, so the first batch after a program change sets its
        // material.
        const Material* last = nullptr;
        for (const auto& b : m_batches[k]) {
            if (b.material != last) p.SetMaterial(*b.material, m_textures);
            last = b.material;
            m_instances.Draw(*b.mesh, b.open, b.mirrored, b.first, b.count, stats);
        }
    }
}

void ScenePass::DrawTransparent(const RenderView& view, RenderStats& stats) {
    m_dynamic.Upload();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against opaque depth but write none, so they do not cut
    // holes in one another.
    glDepthMask(GL_FALSE);
    m_transparent.ForEachBackToFront([&](const TransparentQueue::Item& item) {
        const Material* mat = item.material ? item.material : &m_programs.DefaultMaterial(ShaderKind::Tint);
        SceneProgram& p = m_programs.Use(mat->GetShader()->Kind(), view);
        p.SetMaterial(*mat, m_textures);
        // Comes after SetMaterial so that the item's own texture replaces the material's.
        if (item.texture) m_textures.Bind(item.texture);
        if (item.dynamic) {
            m_dynamic.Draw(item.first, item.count, stats);
        } else {
            m_instances.Draw(*item.mesh, item.open, item.mirrored, item.first, 1, stats);
        }
    });
    // Depth writes must be back on for whatever draws next, and because glClear leaves the depth
    // buffer untouched while the mask is off.
    glDepthMask(GL_TRUE);
}
