/*
 * Builds the triangles of the procedural shapes and shares the finished meshes. Generate clamps
 * its input, lets a shape function or a single Face fill a Builder, and passes the arrays to Set,
 * which fixes the winding and measures the bounds. Round shapes other than the torus are profiles
 * swept by Lathe, with Disc closing flat ends. Get puts a cache in front of Generate, so equal
 * requests hold the same mesh.
 */
#include "engine/render/Mesh.h"

#include "engine/render/GpuResources.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {
constexpr float kPi = 3.14159265358979f;

/// Collects vertices and triangles; orientation is fixed up by Mesh::Set.
struct Builder {
    std::vector<MeshVertex> v;
    std::vector<uint32_t> i;

    uint32_t Add(const Vec3& p, const Vec3& n, const Vec2& uv) {
        v.push_back({p, Math::Normalized(n), uv});
        return static_cast<uint32_t>(v.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { i.insert(i.end(), {a, b, c}); }
    // Corners go around the outline, since the cut runs from a to c; either direction will do,
    // because Set turns each triangle.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    /// A flat rectangle: centre, two half-edge vectors, its normal.
    void Face(const Vec3& c, const Vec3& u, const Vec3& w, const Vec3& n) {
        uint32_t a = Add(c - u - w, n, {0, 0});
        uint32_t b = Add(c + u - w, n, {1, 0});
        uint32_t d = Add(c + u + w, n, {1, 1});
        uint32_t e = Add(c - u + w, n, {0, 1});
        Quad(a, b, d, e);
    }
    /// A surface of revolution around y: profile[k] = (radius as a fraction of `radius`, height),
    /// normals[k] = the profile's normal in the same units (radial, up).
    void Lathe(const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, const Vec2& radius,
               int seg) {
        uint32_t base = static_cast<uint32_t>(v.size());
        int rings = static_cast<int>(profile.size());
        for (int k = 0; k < rings; ++k) {
            // The last column repeats the first position with u = 1 instead of 0; shared vertices
            // would squeeze the whole texture backwards into the last segment.
            for (int s = 0; s <= seg; ++s) {
                float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(seg);
                float cx = std::sin(a), cz = std::cos(a);
                Vec3 p(cx * profile[k].x * radius.x, profile[k].y, cz * profile[k].x * radius.y);
                // Profiles give normals with a radius of 1; stretching by the radii divides them.
                Vec3 n(cx * normals[k].x / std::max(radius.x, 1e-6f), normals[k].y,
                       cz * normals[k].x / std::max(radius.y, 1e-6f));
                Add(p, n,
                    {static_cast<float>(s) / static_cast<float>(seg),
                     static_cast<float>(k) / static_cast<float>(rings - 1)});
            }
        }
        uint32_t row = static_cast<uint32_t>(seg + 1);
        for (int k = 0; k + 1 < rings; ++k) {
            for (int s = 0; s < seg; ++s) {
                uint32_t a = base + static_cast<uint32_t>(k) * row + static_cast<uint32_t>(s);
                // With seg = 24 a row is 25 vertices, so k = 1, s = 2 gives the quad 27, 28, 53,
                // 52, counted from base.
                Quad(a, a + 1, a + 1 + row, a + row);
            }
        }
    }
    /// A flat disc at height y facing up (ny = 1) or down (ny = -1).
    void Disc(float y, float ny, const Vec2& radius, int seg) {
        // The rim gets vertices of its own, because the normal here is vertical while the wall's
        // points outwards; that keeps the edge sharp.
        uint32_t centre = Add({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(v.size());
        for (int s = 0; s <= seg; ++s) {
            float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(seg);
            Add({std::sin(a) * radius.x, y, std::cos(a) * radius.y}, {0, ny, 0},
                {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (int s = 0; s < seg; ++s)
            Tri(centre, first + static_cast<uint32_t>(s), first + static_cast<uint32_t>(s) + 1);
    }
};

// Four vertices per face, 24 in all, so that each corner has a separate flat normal for the three
// faces meeting there.
void Box(Builder& b, const Vec3& h) {
    b.Face({h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0}, {1, 0, 0});
    b.Face({-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}, {-1, 0, 0});
    b.Face({0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
    b.Face({0, -h.y, 0}, {h.x, 0, 0}, {0, 0, -h.z}, {0, -1, 0});
    b.Face({0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
    b.Face({0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1});
}

void Sphere(Builder& b, const Vec3& h, int seg) {
    // The profile covers half a turn, so half as many bands as segments: 24 segments give 12 bands
    // and 13 rings.
    int rings = std::max(seg / 2, 2);
    std::vector<Vec2> prof, norm;
    for (int k = 0; k <= rings; ++k) {
        float a = kPi * static_cast<float>(k) / static_cast<float>(rings) - kPi / 2;
        prof.push_back({std::cos(a), std::sin(a) * h.y});
        // Dividing by the half height matches what Lathe does with the radii, which gives the
        // right normal for a flattened or stretched sphere.
        norm.push_back({std::cos(a), std::sin(a) / std::max(h.y, 1e-6f)});
    }
    b.Lathe(prof, norm, {h.x, h.z}, seg);
}

void Capsule(Builder& b, const Vec3& h, int seg) {
    // The smaller radius sets the height of the caps. For size (1, 2, 1), r and half are both 0.5,
    // so the pole is at y = 1; with no height left for a wall, half is 0 and the caps meet.
    float r = std::min(h.x, h.z);
    float half = std::max(h.y - r, 0.0f); // half length of the straight part
    int cap = std::max(seg / 4, 2);
    std::vector<Vec2> prof, norm;
    for (int k = 0; k <= cap; ++k) { // bottom cap, from the pole up to the equator
        float a = -kPi / 2 + kPi / 2 * static_cast<float>(k) / static_cast<float>(cap);
        prof.push_back({std::cos(a), -half + std::sin(a) * r});
        norm.push_back({std::cos(a), std::sin(a) / std::max(r, 1e-6f)});
    }
    // The equator is added a second time at +half; the band Lathe makes between the two equator
    // rings is the straight wall.
    for (int k = 0; k <= cap; ++k) {
        float a = kPi / 2 * static_cast<float>(k) / static_cast<float>(cap);
        prof.push_back({std::cos(a), half + std::sin(a) * r});
        norm.push_back({std::cos(a), std::sin(a) / std::max(r, 1e-6f)});
    }
    b.Lathe(prof, norm, {h.x, h.z}, seg);
}

void Cylinder(Builder& b, const Vec3& h, int seg) {
    b.Lathe({{1, -h.y}, {1, h.y}}, {{1, 0}, {1, 0}}, {h.x, h.z}, seg);
    b.Disc(h.y, 1, {h.x, h.z}, seg);
    b.Disc(-h.y, -1, {h.x, h.z}, seg);
}

void Cone(Builder& b, const Vec3& h, int seg) {
    // The radius fraction falls by 1 over a height of 2 * h.y, so the perpendicular is (1, 1 / (2
    // * h.y)): (1, 0.5) for a height of 2. Lathe then adjusts the radial part for the real radii.
    Vec2 n(1, 1 / std::max(2 * h.y, 1e-6f));
    b.Lathe({{1, -h.y}, {0, h.y}}, {n, n}, {h.x, h.z}, seg);
    b.Disc(-h.y, -1, {h.x, h.z}, seg);
}

void Torus(Builder& b, const Vec3& size, int seg) {
    float tube = size.y * 0.5f;
    // The tube's centre line lies one tube radius inside the outer edge: size (2, 0.5, 2) gives
    // tube = 0.25 and major = 0.75, which together reach 1.
    Vec2 major(std::max(size.x * 0.5f - tube, 0.0f), std::max(size.z * 0.5f - tube, 0.0f));
    int around = std::max(seg / 2, 3);
    uint32_t base = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= seg; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(seg);
        Vec3 dir(std::sin(a), 0, std::cos(a));
        Vec3 centre(dir.x * major.x, 0, dir.z * major.y);
        for (int k = 0; k <= around; ++k) {
            float t = 2 * kPi * static_cast<float>(k) / static_cast<float>(around);
            Vec3 n = dir * std::cos(t) + Vec3(0, std::sin(t), 0);
            b.Add(centre + n * tube, n,
                  {static_cast<float>(s) / static_cast<float>(seg),
                   static_cast<float>(k) / static_cast<float>(around)});
        }
    }
    uint32_t row = static_cast<uint32_t>(around + 1);
    for (int s = 0; s < seg; ++s) {
        for (int k = 0; k < around; ++k) {
            uint32_t a = base + static_cast<uint32_t>(s) * row + static_cast<uint32_t>(k);
            b.Quad(a, a + 1, a + 1 + row, a + row);
        }
    }
}
} // namespace

Mesh::~Mesh() {
    GpuResources::Retire(GpuResources::Kind::VertexArray, m_gpuVertexArray, m_gpuContext);
    GpuResources::Retire(GpuResources::Kind::Buffer, m_gpuVertexBuffer, m_gpuContext);
    GpuResources::Retire(GpuResources::Kind::Buffer, m_gpuIndexBuffer, m_gpuContext);
}

// Each index has to be below the vertex count, and the normals have to point outwards, since they
// alone decide which way a face is turned.
void Mesh::Set(std::vector<MeshVertex> vertices, std::vector<uint32_t> indices) {
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    // One winding for every face, whatever the generator did: the cross product of the first two
    // edges points along the face's outside (the renderer sets the matching front-face rule).
    for (size_t t = 0; t + 2 < m_indices.size(); t += 3) {
        const MeshVertex& a = m_vertices[m_indices[t]];
        const MeshVertex& b = m_vertices[m_indices[t + 1]];
        const MeshVertex& c = m_vertices[m_indices[t + 2]];
        Vec3 n = a.normal + b.normal + c.normal;
        // Only the sign matters, so the summed normal needs no scaling. Triangles without area,
        // such as those at the cone's tip, give 0 and stay as they are.
        if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), n) < 0) {
            std::swap(m_indices[t + 1], m_indices[t + 2]);
        }
    }
    m_boundsMin = Vec3(0);
    m_boundsMax = Vec3(0);
    m_boundingRadius = 0;
    // Starting from the first vertex keeps the origin out of the box unless the mesh reaches it;
    // an empty mesh keeps zeros.
    if (!m_vertices.empty()) m_boundsMin = m_boundsMax = m_vertices[0].position;
    for (const MeshVertex& v : m_vertices) {
        m_boundsMin = glm::min(m_boundsMin, v.position);
        m_boundsMax = glm::max(m_boundsMax, v.position);
        m_boundingRadius = std::max(m_boundingRadius, glm::length(v.position));
    }
}

std::unique_ptr<Mesh> Mesh::Generate(MeshKind kind, const Vec3& size, int segments) {
    int seg = std::clamp(segments, 3, 256);
    Vec3 h = glm::abs(size) * 0.5f;
    Builder b;
    switch (kind) {
    case MeshKind::Box:
        Box(b, h);
        break;
    case MeshKind::Sphere:
        Sphere(b, h, seg);
        break;
    case MeshKind::Capsule:
        Capsule(b, h, seg);
        break;
    case MeshKind::Cylinder:
        Cylinder(b, h, seg);
        break;
    case MeshKind::Cone:
        Cone(b, h, seg);
        break;
    case MeshKind::Torus:
        // Torus takes the full size, where the other shapes work from half extents.
        Torus(b, glm::abs(size), seg);
        break;
    case MeshKind::Plane:
        b.Face({0, 0, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
        break;
    case MeshKind::Quad:
        b.Face({0, 0, 0}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1});
        break;
    }
    auto mesh = std::make_unique<Mesh>();
    mesh->Set(std::move(b.v), std::move(b.i));
    return mesh;
}

std::shared_ptr<const Mesh> Mesh::Get(MeshKind kind, const Vec3& size, int segments) {
    using Key = std::tuple<int, float, float, float, int>;
    // The map shares ownership of its meshes and is never emptied or destroyed, so a mesh from
    // here lives until the program ends, and each new size adds an entry.
    static auto* cache = new std::map<Key, std::shared_ptr<const Mesh>>;
    // Segments are clamped as in Generate, so 1 and 3 share an entry; sizes are compared as given,
    // so -1 and 1 do not.
    Key key{static_cast<int>(kind), size.x, size.y, size.z, std::clamp(segments, 3, 256)};
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    std::shared_ptr<const Mesh> mesh = Generate(kind, size, segments);
    cache->emplace(key, mesh);
    return mesh;
}
