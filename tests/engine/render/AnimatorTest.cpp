/*
 * Loads small JSON scenes through SceneLoader and checks that an Animator moves the right
 * transforms over time and that faulty clips stop the load. Play picks a state by name,
 * SceneRunner advances time, and the results are read from the transforms of the object and its
 * children. The last test never plays anything: it looks at the loader's error text, which has to
 * lead an author to the faulty spot.
 */
#include "engine/render/Animator.h"
#include "TestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>

namespace {
// A key is a time followed by x, y and z. The two curves of the first state end at different
// times, 0.5 s and 1 s, so holding the last frame is tested on both.
const char* const kCar = R"({"objects": [{"name": "car", "components": [{"type": "Animator", "states": [
    {"name": "car_start", "clip": {"curves": [
        {"path": "", "property": "scale", "keys": [[0, 1, 1, 1], [0.5, 1, 2, 1]]},
        {"path": "body/wheel", "property": "rotation", "keys": [[0, 0, 0, 0], [1, 90, 0, 0]]}]}},
    {"name": "Stop", "speed": 2, "clip": {"loop": true, "length": 1, "curves": [
        {"path": "body", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 0, 4]]}]}}]}],
    "children": [{"name": "body", "position": [0, 1, 0], "children": [{"name": "wheel"}]}]}]})";

void ExpectVec(const Vec3& got, const Vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}
} // namespace

TEST(Animator, NamedStatesPlayTheirClipsOnTheObjectAndItsChildren) {
    SceneRunner runner;
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("car.json", kCar, runner.GetScene(), error)) << error;
    SceneObject* car = runner.GetScene().Find("car");
    auto* animator = car->GetComponent<Animator>();
    Transform* body = car->GetTransform().Find("body");
    Transform* wheel = car->GetTransform().Find("body/wheel");
    ASSERT_TRUE(animator && body && wheel);
    EXPECT_EQ(animator->CurrentState(), "");

    ASSERT_TRUE(animator->Play("car_start"));
    ExpectVec(car->GetTransform().LocalScale(), {1, 1, 1});
    runner.RunFor(0.25f);
    // Keys are joined linearly: 0.25 s is halfway to the key at 0.5, so y goes from 1 to 1.5, and
    // the wheel has turned a quarter of 90 degrees, 22.5.
    ExpectVec(car->GetTransform().LocalScale(), {1, 1.5f, 1});
    ExpectVec(wheel->LocalEulerAngles(), {22.5f, 0, 0});
    runner.RunFor(1.0f); // past the end: the last frame holds
    ExpectVec(car->GetTransform().LocalScale(), {1, 2, 1});
    ExpectVec(wheel->LocalEulerAngles(), {90, 0, 0});
    ExpectVec(body->LocalPosition(), {0, 1, 0}); // no curve of this state touches it

    // A looping state at double speed wraps around its length.
    ASSERT_TRUE(animator->Play("Stop"));
    EXPECT_TRUE(animator->IsPlaying("Stop"));
    // Clip time 1.5 wraps to 0.5 in a clip of length 1, so z is half of 4. The keys set the whole
    // position, which takes y from the scene's 1 to 0.
    runner.RunFor(0.75f); // 1.5 s of clip
    ExpectVec(body->LocalPosition(), {0, 0, 2});
}

TEST(Animator, AnUnknownStateIsRefusedAndTheCurrentOneGoesOn) {
    SceneRunner runner;
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("car.json", kCar, runner.GetScene(), error)) << error;
    auto* animator = runner.GetScene().Find("car")->GetComponent<Animator>();
    ASSERT_TRUE(animator->Play("Stop"));
    LogCapture log;
    // Play reports failure by its return value and a log line, and leaves the current state alone.
    EXPECT_FALSE(animator->Play("jump_to_car"));
    EXPECT_TRUE(log.Contains("no state 'jump_to_car'"));
    EXPECT_EQ(animator->CurrentState(), "Stop");
    // Called by name, as content bindings do.
    EXPECT_TRUE(animator->Type()->Call(*animator, "Play", MethodArg(std::string("car_start"))));
    EXPECT_EQ(animator->CurrentState(), "car_start");
}

TEST(Animator, BrokenClipsAreRefusedWithTheirPlace) {
    // `clip` is put into a scene as raw JSON; `expect` is a piece of the error text, either a path
    // or part of the message.
    struct Case {
        const char* name;
        const char* clip;
        const char* expect;
    };
    const Case cases[] = {
        {"bad property", R"({"curves": [{"property": "colour", "keys": [[0, 1, 1, 1]]}]})",
         "/curves/0/property"},
        {"short key", R"({"curves": [{"property": "scale", "keys": [[0, 1, 1]]}]})", "/curves/0/keys/0"},
        {"keys back in time", R"({"curves": [{"property": "scale", "keys": [[1, 1, 1, 1], [0, 1, 1, 1]]}]})",
         "keys must be in time order"},
        {"no keys", R"({"curves": [{"property": "scale", "keys": []}]})", "/curves/0/keys"},
        {"missing file", R"("animations/none.json")", "animations/none.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, so objects left by one failed load cannot affect the next.
        SceneRunner runner;
        // The closing brackets after the clip end, in turn, the state, its list, the component,
        // its list, the object, its list and the document.
        std::string scene =
            std::string(
                R"({"objects": [{"name": "a", "components": [{"type": "Animator", "states": [{"name": "s", "clip": )") +
            c.clip + "}]}]}]}";
        std::string error;
        EXPECT_FALSE(SceneLoader::LoadSceneText("a.json", scene, runner.GetScene(), error));
        // The message begins its location with the file name and the JSON path down to the clip;
        // the next check looks for the detail specific to the case.
        EXPECT_NE(error.find("a.json:/objects/0/components/0/states/0/clip"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}
