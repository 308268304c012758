/*
 * Checks that a transform's kept world matrix and inverse are renewed after a move of itself or an
 * ancestor. A chain of root, middle and leaf is built, and a table of moves is applied to it one
 * after another. Before each move both matrices are read so that they are kept; afterwards they
 * are read again and compared with a freshly computed inverse.
 */
#include "engine/core/Transform.h"

#include "TestSupport.h"
#include "engine/core/Scene.h"

#include <functional>
#include <glm/gtc/matrix_inverse.hpp>
#include <gtest/gtest.h>

namespace {

// glm matrices are indexed by column first, then row.
void ExpectNear(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << "column " << c << " row " << r;
    }
}

// The world matrix and its inverse are kept between reads; whatever moves the transform or an
// ancestor, the next read gives the matrices of the new placement, never the ones kept.
TEST(Transform, KeptMatricesFollowEveryMove) {
    Scene scene(false);
    SceneObject* root = scene.CreateObject("root");
    SceneObject* middle = scene.CreateObject("middle", &root->GetTransform());
    SceneObject* leaf = scene.CreateObject("leaf", &middle->GetTransform());
    SceneObject* other = scene.CreateObject("other");
    Transform& t = leaf->GetTransform();
    t.SetLocalPosition(Vec3(1, 2, 3));
    struct Move {
        const char* name;
        std::function<void()> apply;
    };
    // The moves add up on the same objects, so their order matters: "its new parent moved" affects
    // the leaf because the entry before it changed the parent.
    const Move moves[] = {
        {"its own position", [&] { t.SetLocalPosition(Vec3(4, 0, -1)); }},
        {"its own rotation", [&] { t.SetLocalEulerAngles(Vec3(0, 90, 0)); }},
        {"its own scale", [&] { t.SetLocalScale(Vec3(2, 1, 0.5f)); }},
        {"its parent turned", [&] { middle->GetTransform().Rotate(Vec3(30, 0, 0)); }},
        {"its grandparent moved twice, read between",
         [&] {
             // The read between the two moves makes the kept matrices current again, so the second
             // move has to mark them out of date once more.
             root->GetTransform().SetPosition(Vec3(0, 5, 0));
             (void)root->GetTransform().WorldToLocal();
             root->GetTransform().SetPosition(Vec3(0, 7, 0));
         }},
        {"its grandparent scaled", [&] { root->GetTransform().SetLocalScale(Vec3(3)); }},
        {"moved to another parent, keeping the world placement",
         [&] { t.SetParent(&other->GetTransform(), true); }},
        {"its new parent moved", [&] { other->GetTransform().SetPosition(Vec3(-2, 0, 9)); }},
        {"a world position set under a parent", [&] { t.SetPosition(Vec3(1, 1, 1)); }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        // Taken as a copy, so the old matrix is still there to compare after the move.
        const Mat4 before = t.LocalToWorld();
        (void)t.WorldToLocal(); // kept from here
        const uint32_t stamp = t.MoveStamp();
        m.apply();
        const Mat4& world = t.LocalToWorld();
        EXPECT_NE(t.MoveStamp(), stamp) << "a move moves the stamp on";
        // This comparison is exact, so a difference of any size counts as a change.
        EXPECT_FALSE(world == before) << "the move changed nothing";
        ExpectNear(t.WorldToLocal(), glm::inverse(world));
        ExpectNear(t.WorldToLocal() * world, Mat4(1));
        const Vec3 p(0.5f, -2, 3);
        // Going out to world space and back must return the same point, which uses both matrices
        // together.
        const Vec3 back = t.InverseTransformPoint(t.TransformPoint(p));
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
        EXPECT_NEAR(back.z, p.z, 1e-4f);
    }
}

} // namespace
