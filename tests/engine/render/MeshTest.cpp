/*
 * Checks the geometry of generated meshes and the sharing of them. The first test runs a table of
 * shapes through Mesh::Generate and examines bounds, normals and the winding of each triangle. The
 * second asks Mesh::Get for the same and for differing shapes and compares the returned pointers.
 */
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

namespace {
struct ShapeCase {
    const char* name;
    MeshKind kind;
    Vec3 size;
    Vec3 boundsMin, boundsMax;
};
// Shapes are centred on the origin, so the bounds are half the size each way: a 2 x 1 x 4 box
// spans -1..1, -0.5..0.5 and -2..2. Plane and quad are flat, with one axis of zero.
const ShapeCase kShapes[] = {
    {"box", MeshKind::Box, {2, 1, 4}, {-1, -0.5f, -2}, {1, 0.5f, 2}},
    {"sphere", MeshKind::Sphere, {2, 2, 2}, {-1, -1, -1}, {1, 1, 1}},
    {"stretched sphere", MeshKind::Sphere, {1, 3, 2}, {-0.5f, -1.5f, -1}, {0.5f, 1.5f, 1}},
    {"cylinder", MeshKind::Cylinder, {1, 2, 1}, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {"capsule", MeshKind::Capsule, {1, 3, 1}, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
    {"cone", MeshKind::Cone, {2, 1, 2}, {-1, -0.5f, -1}, {1, 0.5f, 1}},
    {"torus", MeshKind::Torus, {3, 0.5f, 3}, {-1.5f, -0.25f, -1.5f}, {1.5f, 0.25f, 1.5f}},
    {"plane", MeshKind::Plane, {4, 0, 6}, {-2, 0, -3}, {2, 0, 3}},
    {"quad", MeshKind::Quad, {2, 1, 0}, {-1, -0.5f, 0}, {1, 0.5f, 0}},
};
} // namespace

// Every shape fills its size box, has unit normals, and faces turned the way their normals point
// (the renderer culls by that winding, so a flipped face would vanish).
TEST(Mesh, ShapesFillTheirBoxAndFaceOutwards) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        // Sixteen is a multiple of four, so a ring with one vertex on an axis has vertices on both
        // axes and reaches its full width and depth.
        auto mesh = Mesh::Generate(c.kind, c.size, 16);
        ASSERT_FALSE(mesh->Indices().empty());
        // The triangle loop below reads three indices at a time and would run past the end
        // otherwise.
        ASSERT_EQ(mesh->Indices().size() % 3, 0u);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(mesh->BoundsMin()[axis], c.boundsMin[axis], 1e-4f);
            EXPECT_NEAR(mesh->BoundsMax()[axis], c.boundsMax[axis], 1e-4f);
        }
        for (const MeshVertex& v : mesh->Vertices())
            ASSERT_NEAR(glm::length(v.normal), 1, 1e-4f);
        const auto& vs = mesh->Vertices();
        const auto& is = mesh->Indices();
        // Flipped triangles are counted, so a wrongly wound shape gives one failure with a number
        // instead of one per triangle.
        int inward = 0;
        for (size_t t = 0; t < is.size(); t += 3) {
            Vec3 a = vs[is[t]].position, b = vs[is[t + 1]].position, c3 = vs[is[t + 2]].position;
            // The cross product follows the order of the vertices; swapping two of them reverses
            // it and makes the dot product with the summed normals negative.
            Vec3 faceNormal = glm::cross(b - a, c3 - a);
            Vec3 n = vs[is[t]].normal + vs[is[t + 1]].normal + vs[is[t + 2]].normal;
            if (glm::dot(faceNormal, n) < 0) ++inward;
            // Convex shapes: normals point away from the centre.
            if (c.kind != MeshKind::Torus && c.kind != MeshKind::Plane && c.kind != MeshKind::Quad) {
                // The torus is left out because normals on its inner side point towards the
                // centre.
                Vec3 centroid = (a + b + c3) / 3.0f;
                EXPECT_GE(glm::dot(n, centroid), -1e-4f);
            }
        }
        EXPECT_EQ(inward, 0);
    }
}

TEST(Mesh, SharedShapesAreMadeOncePerSize) {
    auto a = Mesh::Get(MeshKind::Sphere, {1, 1, 1}, 12);
    EXPECT_EQ(Mesh::Get(MeshKind::Sphere, {1, 1, 1}, 12), a);
    EXPECT_NE(Mesh::Get(MeshKind::Sphere, {1, 2, 1}, 12), a);
    EXPECT_NE(Mesh::Get(MeshKind::Sphere, {1, 1, 1}, 24), a);
    // Fewer than three segments cannot close a round shape.
    EXPECT_EQ(Mesh::Get(MeshKind::Cylinder, {1, 1, 1}, 0), Mesh::Get(MeshKind::Cylinder, {1, 1, 1}, 3));
}
