/*
 * Builds world-space triangles for contact shadows, sprites, trails and particles in one list in
 * memory and draws them from one GL buffer. The Collect steps append vertices and put their range,
 * a first vertex and a count, in the TransparentQueue. Upload copies the list to the buffer, and
 * Draw draws one such range. Init must come before Upload and Draw, and Upload after the last
 * Collect, or Draw reads old vertices.
 */
#include "engine/render/DynamicGeometry.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/DriverAllocationScope.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/MeshInstances.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderView.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/TransparentQueue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

DynamicGeometry::~DynamicGeometry() {
    if (!m_vao) return; // no Init, no context: GL may not be called
    DriverAllocationScope driver;
    glDeleteVertexArrays(1, &m_vao);
    glDeleteBuffers(1, &m_vbo);
}

// Records the attribute in the bound vertex array with the currently bound buffer as its source,
// so both must be bound first. The offset counts bytes from the start of a vertex.
void DynamicGeometry::PointAttribute(GLuint index, GLint components, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, sizeof(DynamicVertex),
                          reinterpret_cast<void*>(offset));
}

void DynamicGeometry::Init() {
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    m_capacity = 64 * 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
    PointAttribute(0, 3, offsetof(DynamicVertex, position));
    PointAttribute(1, 3, offsetof(DynamicVertex, normal));
    PointAttribute(2, 2, offsetof(DynamicVertex, uv));
    PointAttribute(3, 4, offsetof(DynamicVertex, color));
    m_vertices.reserve(4096);
}

void DynamicGeometry::Collect(RenderWorld& world, const RenderView& view, TransparentQueue& queue) {
    CollectShadows(world, queue);
    CollectSprites(world, view, queue);
    CollectTrails(world, view, queue);
    CollectParticles(world, view, queue);
}

void DynamicGeometry::Upload() {
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    size_t bytes = m_vertices.size() * sizeof(DynamicVertex);
    // Growth at least doubles the store: from 65536 bytes, a need of 70000 gives 131072 and a need
    // of 200000 gives 200000. It never shrinks.
    if (bytes > m_capacity) m_capacity = std::max(bytes, m_capacity * 2);
    // Passing null gives the buffer a fresh store, so the driver need not wait for draws still
    // reading the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_vertices.data());
}

void DynamicGeometry::Draw(uint32_t first, uint32_t count, RenderStats& stats) {
    // Quads and strips must show from both sides. Culling is switched on again at the end whatever
    // it was before, while the front face stays GL_CW.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glBindVertexArray(m_vao);
    MeshInstances::IdentityPlacement();
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++stats.drawCalls;
    glEnable(GL_CULL_FACE);
}

void DynamicGeometry::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec2& uvA,
                              const Vec2& uvC, const Color& color) {
    Vec4 col(color.r, color.g, color.b, color.a);
    Vec3 n = Math::Normalized(glm::cross(b - a, d - a));
    // The corners must go round the quad, as it is split along a to c. The other two texture
    // corners are mixed from the given ones: uvA (0, 0) and uvC (1, 1) give b (1, 0) and d (0, 1).
    DynamicVertex va{a, n, uvA, col}, vb{b, n, {uvC.x, uvA.y}, col}, vc{c, n, uvC, col},
        vd{d, n, {uvA.x, uvC.y}, col};
    m_vertices.insert(m_vertices.end(), {va, vb, vc, va, vc, vd});
}

void DynamicGeometry::Queue(TransparentQueue& queue, const RenderView& view, const Vec3& at,
                            const Material* material, uint32_t first, const Texture* texture) {
    // The caller takes first from Size() before adding its vertices. The whole range sorts by the
    // one depth of its point, and an empty range, as from a trail with a single point, queues
    // nothing.
    uint32_t count = Size() - first;
    if (count == 0) return;
    queue.AddDynamic(view.Depth(at), material, first, count, texture);
}

/// Every contact shadow as one item, drawn first of the blended ones: they lie on the ground,
/// under everything else that blends.
void DynamicGeometry::CollectShadows(RenderWorld& world, TransparentQueue& queue) {
    uint32_t first = Size();
    std::array<Vec3, 4> c;
    float alpha = 0;
    for (const ContactShadow* s : world.m_shadows.Items()) {
        if (s->IsDestroyed() || !s->Footprint(c, alpha)) continue;
        AddQuad(c[0], c[1], c[2], c[3], {0, 0}, {1, 1}, Color(0, 0, 0, alpha));
    }
    uint32_t count = Size() - first;
    if (count == 0) return;
    queue.AddDynamic(std::numeric_limits<float>::max(), nullptr, first, count,
                     ContactShadow::BlobTexture().get());
}

// Sprites carry their texture in the sprite, not the material: the item keeps it apart.
void DynamicGeometry::CollectSprites(RenderWorld& world, const RenderView& view, TransparentQueue& queue) {
    for (SpriteRenderer* s : world.m_sprites.Items()) {
        if (s->IsDestroyed() || !s->GetSprite()) continue;
        const Sprite& sp = *s->GetSprite();
        Vec2 size = sp.WorldSize();
        // The pivot is a fraction of the size and lands on the object's origin: size (2, 1) with
        // pivot (0.5, 0) spans (-1, 0) to (1, 1).
        Vec2 lo = -sp.Pivot() * size, hi = (Vec2(1) - sp.Pivot()) * size;
        const Mat4& m = s->GetTransform().LocalToWorld();
        auto P = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
        Vec2 uvMin = sp.UvMin(), uvMax = sp.UvMax();
        uint32_t first = Size();
        // The sprite's y runs opposite to the texture's v, hence the flip: a range of 0 to 0.25
        // becomes v 0.75 at the lower edge and 1 at the upper.
        AddQuad(P(lo.x, lo.y), P(hi.x, lo.y), P(hi.x, hi.y), P(lo.x, hi.y), {uvMin.x, 1 - uvMax.y},
                {uvMax.x, 1 - uvMin.y}, s->GetColor());
        const Material* mat = s->SharedMaterial() ? s->SharedMaterial().get() : nullptr;
        Queue(queue, view, s->GetTransform().Position(), mat, first, sp.GetTexture().get());
    }
}

void DynamicGeometry::CollectTrails(RenderWorld& world, const RenderView& view, TransparentQueue& queue) {
    float now = Time::TimeSinceStart();
    for (TrailRenderer* t : world.m_trails.Items()) {
        if (t->IsDestroyed()) continue;
        uint32_t first = Size();
        AddTrail(*t, view.cameraPos, now);
        Queue(queue, view, t->GetTransform().Position(), t->SharedMaterial().get(), first);
    }
}

/// A strip along the trail's points (and its head, where it draws one), narrowing and fading
/// with their age.
void DynamicGeometry::AddTrail(const TrailRenderer& t, const Vec3& cameraPos, float now) {
    const auto& pts = t.Points();
    // The head is one extra point past the stored ones: the object's present place, with age 0.
    size_t n = pts.size() + (t.DrawsHead() ? 1 : 0);
    if (n < 2) return;
    const Transform& tr = t.GetTransform();
    auto posAt = [&](size_t i) { return i < pts.size() ? pts[i].position : tr.Position(); };
    auto upAt = [&](size_t i) { return i < pts.size() ? pts[i].up : tr.Up(); };
    auto ageAt = [&](size_t i) { return i < pts.size() ? now - pts[i].birth : 0.0f; };
    // The floor keeps the division by life below valid for a lifetime of 0.
    float life = std::max(t.Lifetime(), 1e-4f);
    Vec3 prevL(0), prevR(0);
    Color prevC;
    float prevU = 0;
    Vec3 lastSide(1, 0, 0);
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = posAt(i);
        // Taken from the previous point to the next, so the strip bends evenly; the two end points
        // use their only neighbour.
        Vec3 tangent = posAt(std::min(i + 1, n - 1)) - posAt(i > 0 ? i - 1 : 0);
        Vec3 normal = t.Alignment() == TrailAlignment::View ? cameraPos - p : upAt(i);
        Vec3 side = glm::cross(tangent, normal);
        float len = glm::length(side);
        // The cross product vanishes where points coincide or the tangent runs along the normal.
        // The last good side is used there, which avoids a division by zero and a pinched strip.
        side = len > 1e-6f ? side / len : lastSide;
        lastSide = side;
        // 0 is new and 1 is the end of life; it drives width, colour and the texture's u. At age 1
        // of 2 seconds, widths 1 to 0 give a half width w of 0.25.
        float u = Math::Clamp01(ageAt(i) / life);
        float w = Math::Lerp(t.StartWidth(), t.EndWidth(), u) * 0.5f;
        Color c = t.ColorGradient().Evaluate(u);
        Vec3 l = p - side * w, r = p + side * w;
        // The first point only records its edge; each later one adds the two triangles back to the
        // edge before it.
        if (i > 0) {
            Vec4 c0(prevC.r, prevC.g, prevC.b, prevC.a), c1(c.r, c.g, c.b, c.a);
            Vec3 nrm = Math::Normalized(normal);
            DynamicVertex a{prevL, nrm, {prevU, 0}, c0}, b{prevR, nrm, {prevU, 1}, c0};
            DynamicVertex d{r, nrm, {u, 1}, c1}, e{l, nrm, {u, 0}, c1};
            m_vertices.insert(m_vertices.end(), {a, b, d, a, d, e});
        }
        prevL = l;
        prevR = r;
        prevC = c;
        prevU = u;
    }
}

void DynamicGeometry::CollectParticles(RenderWorld& world, const RenderView& view, TransparentQueue& queue) {
    for (ParticleSystem* ps : world.m_particles.Items()) {
        if (ps->IsDestroyed() || ps->ParticleCount() == 0) continue;
        const Mat4& toWorld = ps->GetTransform().LocalToWorld();
        bool local = ps->SimulationSpace() == ParticleSpace::Local;
        uint32_t first = Size();
        for (const ParticleSystem::Particle& p : ps->Particles()) {
            // Only the centre goes through the object's matrix, so the object's scale does not
            // change a particle's size.
            Vec3 c = local ? Vec3(toWorld * Vec4(p.position, 1)) : p.position;
            float h = ps->SizeAt(p) * 0.5f;
            float a = p.rotation * Math::kDeg2Rad;
            // Turns the camera's axes so the quad faces the view: at 90 degrees r points along the
            // camera's up and u along its left.
            Vec3 r = (view.cameraRight * std::cos(a) + view.cameraUp * std::sin(a)) * h;
            Vec3 u = (view.cameraUp * std::cos(a) - view.cameraRight * std::sin(a)) * h;
            AddQuad(c - r - u, c + r - u, c + r + u, c - r + u, {0, 0}, {1, 1}, ps->ColorAt(p));
        }
        // The system is one item at its object's depth; its particles keep their list order and
        // are not sorted among themselves.
        Queue(queue, view, ps->GetTransform().Position(), ps->SharedMaterial().get(), first);
    }
}
