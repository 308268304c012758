/*
 * Expands the interface's quads into one CPU vertex array, then draws them in runs, with meshes
 * slotted between the runs. Prepare and PrepareModels fill m_vertices and m_models; Submit uploads
 * and draws them. Submit needs the same list that was prepared, because it reads textures and
 * plane distances from the list while indexing the prepared vertices. Init must have run before
 * Submit.
 */
#include "engine/render/UiPass.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/DriverAllocationScope.h"
#include "engine/render/Camera.h"
#include "engine/render/GLPrograms.h"
#include "engine/render/GLTextures.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstances.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderView.h"
#include "engine/render/UIDrawList.h"

#include <algorithm>
#include <cmath>

namespace {

/// Depth (-1..1) of a point `distance` in front of the camera, for camera-mode canvases.
float CanvasDepth(const Camera* camera, float distance, float aspect) {
    // -1 is the near end of the depth range, the value overlay quads carry.
    if (!camera || distance <= 0) return -1;
    // The point is already in camera space, straight ahead on +z, so no view matrix is needed.
    Vec4 clip = camera->ProjectionMatrix(aspect) * Vec4(0, 0, distance, 1);
    // A w near zero would blow up the division. The clamp keeps a canvas beyond the far plane at
    // depth 1 instead of letting it be clipped away.
    return std::abs(clip.w) > 1e-8f ? Math::Clamp(clip.z / clip.w, -1, 1) : -1;
}

} // namespace

UiPass::UiPass(GLPrograms& programs, GLTextures& textures, MeshInstances& instances)
    : m_programs(programs), m_textures(textures), m_instances(instances) {}

UiPass::~UiPass() {
    if (!m_vao) return; // no Init, no context: GL may not be called
    DriverAllocationScope driver;
    glDeleteVertexArrays(1, &m_vao);
    GLuint buffers[] = {m_vbo, m_ibo};
    glDeleteBuffers(2, buffers);
}

void UiPass::Init() {
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    // The vertex array records the element buffer binding, and for each attribute the array buffer
    // bound when its pointer is set, so it has to be bound before both.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    auto attrib = [](GLuint i, GLint n, size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, offsetof(Vertex, position));
    attrib(1, 2, offsetof(Vertex, uv));
    attrib(2, 4, offsetof(Vertex, color));
    attrib(3, 2, offsetof(Vertex, local));
    attrib(4, 4, offsetof(Vertex, rect));
    glBindVertexArray(0);
    m_vertices.reserve(1024);
}

// PrepareModels only appends, so without this call the meshes of the frame before would be drawn
// again. The vectors keep their capacity.
void UiPass::Clear() {
    m_vertices.clear();
    m_models.clear();
}

void UiPass::Prepare(const UIDrawList& list, const Camera* camera, int width, int height) {
    // Starting from empty puts quad n of the list at vertices 4n to 4n + 3, which the indices made
    // in Reserve count on.
    m_vertices.clear();
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The depth is projected again only when the distance changes between neighbouring quads. The
    // starting pair agrees with CanvasDepth, which gives -1 for a negative distance.
    float lastDistance = -1, depth = -1;
    for (const UIQuad& q : list.quads) {
        if (q.planeDistance != lastDistance) {
            lastDistance = q.planeDistance;
            depth = CanvasDepth(camera, q.planeDistance, aspect);
        }
        Vec4 c(q.color.r, q.color.g, q.color.b, q.color.a);
        Vec4 rect(q.size.x, q.size.y, q.cornerRadius, q.texture ? 1.0f : 0.0f);
        const Vec2 uvs[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
        // Positions inside the unrotated rectangle: a 100 × 40 quad gets (0,0), (100,0), (100,40),
        // (0,40) however its corners are turned, so corner rounding can work in the quad's own
        // pixels.
        const Vec2 local[4] = {{0, 0}, {q.size.x, 0}, q.size, {0, q.size.y}};
        for (int k = 0; k < 4; ++k)
            m_vertices.push_back({Vec3(q.corners[k], depth), uvs[k], c, local[k], rect});
    }
}

void UiPass::PrepareModels(const UIDrawList& list, const Camera& camera, const RenderView& view, int width,
                           int height) {
    m_lightDir = glm::mat3_cast(glm::inverse(camera.GetTransform().Rotation())) * view.lightDir;
    m_lightColor = view.lightColor;
    // Screen pixels to clip space; depth spans a few screens either side of the canvas.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // At 1920 × 1080 this is 7680, so z from -7680 to 7680 pixels maps to -1..1 and anything
    // beyond is clipped.
    const float depth = 4 * std::max(w, h);
    Mat4 toClip(1);
    toClip[0][0] = 2 / w;
    toClip[1][1] = -2 / h;
    toClip[2][2] = 1 / depth;
    // Column 3 is the translation. With w = 800, x = 0 gives -1 and x = 800 gives 2 - 1 = 1; y = 0
    // gives 1 and y = h gives -1, which turns y down into y up.
    toClip[3][0] = -1;
    toClip[3][1] = 1;
    for (const UIModel& m : list.models) {
        const MeshRenderer* r = m.renderer;
        if (!r || r->IsDestroyed()) continue;
        const Mat4& model = r->GetTransform().LocalToWorld();
        // Holds no model matrix despite its name: the mesh's own placement goes into the instance
        // added below.
        const Mat4 modelViewProjection = toClip * m.worldToScreen;
        const Material* mat =
            r->SharedMaterial() ? r->SharedMaterial().get() : &m_programs.DefaultMaterial(ShaderKind::Day);
        bool open = r->Kind() == MeshKind::Plane || r->Kind() == MeshKind::Quad;
        // A negative determinant, as from scale (-1, 1, 1), means the mesh is mirrored and its
        // triangles wind the other way.
        bool mirrored = glm::determinant(glm::mat3(model)) < 0;
        // Count is read before Add, so it is the index this mesh's instance is about to take. Mesh
        // and material are kept as bare pointers and must live until Submit.
        m_models.push_back(
            {&r->GetMesh(), mat, open, mirrored, m_instances.Count(), m.afterQuads, modelViewProjection});
        m_instances.Add(MeshInstance::Place(model));
    }
}

void UiPass::Submit(const UIDrawList& list, const Camera* camera, int width, int height, RenderStats& stats) {
    // Tests m_models rather than list.models, since PrepareModels leaves out null and destroyed
    // renderers.
    if (list.quads.empty() && m_models.empty()) return;
    // Must precede Begin, which sizes the vertex buffer from m_capacity and copies four vertices
    // per quad into it.
    Reserve(list.quads.size());
    Begin(width, height);
    // Upload every texture first: uploads rebind, which must not happen between batches.
    for (const UIQuad& q : list.quads)
        m_textures.Handle(q.texture);
    DrawQuads(list, camera, stats);
    // DrawQuads leaves depth writes off, and a later depth clear would then have no effect.
    glDepthMask(GL_TRUE);
    stats.uiQuads = static_cast<int>(list.quads.size());
}

/// Room for `quads` quads in the buffers; the indices of every quad are made once.
void UiPass::Reserve(size_t quads) {
    if (quads <= m_capacity) return;
    // At least doubles, so a slowly growing interface seldom reallocates: with room for 100,
    // asking for 120 gives 200, and asking for 500 gives 500.
    m_capacity = std::max(quads, m_capacity * 2);
    std::vector<uint32_t> idx(m_capacity * 6);
    for (size_t q = 0; q < m_capacity; ++q) {
        uint32_t b = static_cast<uint32_t>(q * 4);
        uint32_t* o = &idx[q * 6];
        // Two triangles share the top-left to bottom-right diagonal: quad 2 owns vertices 8 to 11
        // and gets 8, 9, 10 and 8, 10, 11.
        o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
    }
    // Bound first, so that the element buffer binding lands in this vertex array and not in
    // whichever was bound before.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity * 4 * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
}

/// The quads' state and program, and this frame's vertices in the buffer.
void UiPass::Begin(int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.75, where the
    // colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_programs.Ui());
    glUniform2f(m_programs.UiScreen(), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(m_programs.UiTexture(), 0);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Fresh storage of the same size lets the driver keep the old contents for draws still in
    // flight, instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity * 4 * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)),
                    m_vertices.data());
}

void UiPass::DrawQuads(const UIDrawList& list, const Camera* camera, RenderStats& stats) {
    const auto& quads = list.quads;
    // Camera-mode canvases sit at a depth in the scene: nearer objects cover them.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    auto inScene = [&](const UIQuad& q) { return camera && q.planeDistance > 0; };
    size_t start = 0;
    size_t nextModel = 0, modelGroup = 0;
    // Meshes placed before the first quad; with no quads at all, this is the one call that draws
    // any.
    DrawModels(nextModel, 0, modelGroup, stats);
    while (start < quads.size()) {
        // A run shares one texture; flat quads join any run, and meshes end it.
        const size_t runLimit = nextModel < m_models.size()
                                    ? std::min(m_models[nextModel].afterQuads, quads.size())
                                    : quads.size();
        // A run that starts flat takes on the first texture it meets: null, A, null, A, B becomes
        // one run of four quads and another for B.
        const Texture* runTexture = quads[start].texture;
        size_t end = start + 1;
        while (end < runLimit && inScene(quads[end]) == inScene(quads[start])) {
            const Texture* t = quads[end].texture;
            if (t && runTexture && t != runTexture) break;
            if (t) runTexture = t;
            ++end;
        }
        if (inScene(quads[start])) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        m_textures.Bind(runTexture);
        // The last argument is a byte offset into the index buffer: a run from quad 3 starts at
        // index 18, byte 72.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - start) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(start * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
        start = end;
        DrawModels(nextModel, start, modelGroup, stats);
    }
}

void UiPass::DrawModels(size_t& next, size_t quadsDrawn, size_t& group, RenderStats& stats) {
    // Looks only at the front entry, so m_models must be in rising order of afterQuads.
    if (next >= m_models.size() || m_models[next].afterQuads != quadsDrawn) return;
    // glClear obeys the depth mask, which DrawQuads has switched off, so writes must be on before
    // the clear.
    glDepthMask(GL_TRUE);
    if (group == 0) glClear(GL_DEPTH_BUFFER_BIT); // the world's depth is of no use here
    size_t groups = 1;
    for (size_t i = 1; i < m_models.size(); ++i)
        groups += m_models[i].afterQuads != m_models[i - 1].afterQuads ? 1 : 0;
    // With two groups a slice is 0.5: the first draws into 0.5..1 and the second into 0..0.5, so
    // the second passes the depth test against the first without another clear.
    const double slice = 1.0 / static_cast<double>(groups);
    const double nearEnd = 1.0 - slice * static_cast<double>(group);
    GLDepthRange(nearEnd - slice, nearEnd);
    ++group;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // A constant for attribute 3, read by the shader when the mesh's vertex array has no array
    // enabled there.
    glVertexAttrib4f(3, 1, 1, 1, 1);
    for (; next < m_models.size() && m_models[next].afterQuads == quadsDrawn; ++next)
        DrawModel(m_models[next], stats);
    // Back to the quads' state.
    GLDepthRange(0, 1);
    // The depth test is not put back here, because DrawQuads sets it for each run.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glUseProgram(m_programs.Ui());
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    m_textures.ForgetBinding();
}

void UiPass::DrawModel(const ModelDraw& d, RenderStats& stats) {
    const SceneProgram& p = m_programs.UseForInterface(d.material->GetShader()->Kind(), d.viewProjection,
                                                       m_lightDir, m_lightColor);
    p.SetMaterial(*d.material, m_textures);
    // Set both ways, since the mesh before may have left blending in either state.
    if (d.material->GetShader()->IsTransparent()) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    // Draws the single instance PrepareModels added, so the instances must not be rebuilt between
    // the two.
    m_instances.Draw(*d.mesh, true, d.mirrored, d.instance, 1, stats);
}
