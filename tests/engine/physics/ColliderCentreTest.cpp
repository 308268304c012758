#include "TestSupport.h"
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>

// A centre that fits a float but not once scaled into the world: the refusal names the centre,
// not the object's (finite) position.
TEST(ColliderCentre, RefusalNamesTheCentre) {
    SceneRunner runner;
    LogCapture logs;
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("scenes/far.json",
                                           R"({"objects": [{"name": "far", "scale": [10, 10, 10],
        "components": [{"type": "BoxCollider", "center": [3e38, 0, 0]}]}]})",
                                           runner.GetScene(), error))
        << error;
    runner.RunFor(0.1f);
    EXPECT_TRUE(logs.Contains("BoxCollider on 'far': centre (")) << (logs.lines.empty() ? "" : logs.lines[0]);
    EXPECT_FALSE(logs.Contains("BoxCollider on 'far': position"));
}
