/*
 * Starts an app, adds an extra object and asks for a reload, which the next StepFrame carries out
 * by running the build callback again, so the count reaches 2 and just the callback's root remains
 * in the scene.
 */
#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

namespace {
int g_builds = 0;
}

TEST(SceneReload, RebuildsTheSceneAtFrameEndAndKeepsStaticState) {
    Time::Reset();
    App app;
    std::string error;
    ASSERT_TRUE(app.Start(
        [](Scene& scene, std::string&) {
            ++g_builds;
            scene.CreateObject("root");
            return true;
        },
        error));
    Scene* first = &app.GetScene();
    SceneObject* extra = first->CreateObject("extra");
    Ref<SceneObject> extraRef(extra);
    Application::ReloadScene();
    app.StepFrame(1.0f / 60);
    EXPECT_EQ(g_builds, 2);
    EXPECT_FALSE(extraRef) << "objects of the old scene are gone";
    EXPECT_EQ(app.GetScene().ObjectCount(), 1u);
    EXPECT_EQ(Scene::Current(), &app.GetScene());
}
