/*
 * Checks the camera's mapping between world and a 540 × 960 screen in both directions, and which
 * camera counts as the main one. Pixels start at the top left with y growing downwards, and the
 * returned z is the distance in front of the camera.
 */
#include "engine/render/Camera.h"
#include "TestSupport.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

TEST(Camera, ProjectsTheWorldOntoScreenPixels) {
    SceneRunner runner;
    SceneObject* o = runner.GetScene().CreateObject("cam");
    auto* cam = o->AddComponent<Camera>();
    o->GetTransform().SetPosition({0, 0, -10});
    // Perspective half width at 10 units is 5.7735 × 540/960 = 3.2476, so x = 2.8868 lands at 270
    // + 240 = 510. The orthographic half height is 5, which makes the half width 2.8125.
    struct Case {
        const char* name;
        bool ortho;
        Vec3 world;
        Vec2 pixel;
    };
    // 60 degrees vertical: at 10 units the half height is 10·tan(30°) = 5.7735.
    const Case cases[] = {
        {"centre", false, {0, 0, 0}, {270, 480}},
        {"top edge", false, {0, 5.7735f, 0}, {270, 0}},
        {"right of centre", false, {2.8868f, 0, 0}, {270 + 270 * 2.8868f / (5.7735f * 0.5625f), 480}},
        {"ortho top", true, {0, 5, 3}, {270, 0}},
        {"ortho left", true, {-2.8125f, 0, 0}, {0, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->SetOrthographic(c.ortho);
        Vec3 s = cam->WorldToScreenPoint(c.world, 540, 960);
        EXPECT_NEAR(s.x, c.pixel.x, 0.05f);
        EXPECT_NEAR(s.y, c.pixel.y, 0.05f);
        EXPECT_NEAR(s.z, 10 + c.world.z, 1e-3f);
        Vec3 origin, dir;
        cam->ScreenPointToRay({s.x, s.y}, 540, 960, origin, dir);
        // Follows the ray to the plane of the original z, since a pixel alone does not fix the
        // depth; the point found must be the starting one.
        Vec3 back = origin + dir * ((c.world.z - origin.z) / dir.z);
        EXPECT_NEAR(back.x, c.world.x, 1e-2f);
        EXPECT_NEAR(back.y, c.world.y, 1e-2f);
    }
}

TEST(Camera, MainIsTheTaggedOneElseTheFirstEnabled) {
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    EXPECT_EQ(Camera::Main(), nullptr);
    auto* first = scene.CreateObject("first")->AddComponent<Camera>();
    auto* second = scene.CreateObject("second")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), first);
    second->GetSceneObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), second);
    // A disabled camera is passed over even when tagged, and the choice falls back to the untagged
    // one.
    second->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), first);
    first->GetSceneObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    second->SetEnabled(true);
    // The first camera is still inactive, so destroying the re-enabled second must leave none at
    // once, without a frame in between.
    scene.Destroy(&second->GetSceneObject());
    EXPECT_EQ(Camera::Main(), nullptr);
}
