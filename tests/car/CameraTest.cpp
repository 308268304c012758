/*
 * Checks how the camera and the backdrop answer to screen size, colour text and time. The screen
 * tests set the global screen size and read the field of view the scaler chooses; the others step
 * a scene by known times and compare colours or positions part way through a fade or a glide.
 * Components are added in the order they depend on each other, and several results are read
 * straight after adding, before a frame has run.
 */
#include "TestSupport.h"

#include "car/BGColor.h"
#include "car/CameraController.h"
#include "car/CameraScaler.h"
#include "engine/core/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

namespace {

// The tolerance applies to each channel separately. It is about half a step of an 8-bit colour, so
// 0.5 would still pass for 128/255 = 0.50196.
void ExpectColor(const Color& got, const Color& want, float tol = 2e-3f) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

// The screen size is global, so it is put back after each test; otherwise the last size set here
// would carry over into later tests of the same process.
class ScreenSize : public ::testing::Test {
protected:
    void TearDown() override { Screen::Set(540, 960, 160); }
};

// The ratio is the short side over the long one: 1125/2436 = 0.46 in landscape narrows the view
// just as a tall screen does. The limit of 0.55 itself still narrows it. The phones are known by
// exact size, so 1125x2437, one pixel longer than a known one, matches none.
TEST_F(ScreenSize, TallScreensNarrowTheViewAndNotchedPhonesAreKnown) {
    struct Case {
        int w, h;
        float fov;
        bool x, xsMax, xr;
    } const cases[] = {
        {1080, 2340, 46, false, false, false}, // ratio 0.4615
        {1080, 1920, 50, false, false, false}, // ratio 0.5625 keeps the scene's view
        {1100, 2000, 46, false, false, false}, // ratio exactly 0.55
        {2436, 1125, 46, true, false, false},  // landscape counts the same
        {1242, 2688, 46, false, true, false},  {828, 1792, 46, false, false, true},
        {1125, 2437, 46, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen::Set(c.w, c.h, 160);
        SceneRunner runner;
        SceneObject* cam = runner.GetScene().CreateObject("Camera");
        // Set before the scaler is added, since the scaler chooses the view on being added: no
        // frame is stepped before the check.
        cam->AddComponent<Camera>()->SetFieldOfView(50);
        cam->AddComponent<CameraScaler>();
        EXPECT_FLOAT_EQ(cam->GetComponent<Camera>()->FieldOfView(), c.fov);
        EXPECT_EQ(CameraScaler::isIPhoneX(), c.x);
        EXPECT_EQ(CameraScaler::isIPhoneXSMax(), c.xsMax);
        EXPECT_EQ(CameraScaler::isIPhoneXR(), c.xr);
        EXPECT_EQ(CameraScaler::isIPhoneXSeries(), c.x || c.xsMax || c.xr);
        // The width is the shorter side even in landscape, where 2436x1125 must not report 2436 as
        // its width.
        EXPECT_LE(CameraScaler::ScreenWidth(), CameraScaler::ScreenHeight());
    }
}

// The scaler has to remember the scene's 50 degrees. After the tall screen the camera itself holds
// 46, so a scaler that took its starting value from there could not get back to 50 at 405/720 =
// 0.5625.
TEST_F(ScreenSize, AScreenThatChangesShapeGetsItsViewChosenAgain) {
    Screen::Set(540, 960, 160);
    SceneRunner runner;
    SceneObject* cam = runner.GetScene().CreateObject("Camera");
    Camera* camera = cam->AddComponent<Camera>();
    camera->SetFieldOfView(50);
    cam->AddComponent<CameraScaler>();
    runner.StepFrame();
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 50);
    Screen::Set(1080, 2340, 480); // the window made tall
    runner.StepFrame();
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 46);
    Screen::Set(405, 720, 160); // and back to a phone's shape: the scene's view again
    runner.StepFrame();
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 50);
}

TEST(BGColor, HexToColorReadsPairsAndAlphaOnlyFromEightDigits) {
    struct Case {
        const char* text;
        Color want;
    } const cases[] = {
        {"#FF8000", {1, 128 / 255.0f, 0, 1}},
        {"0xFF800080", {1, 128 / 255.0f, 0, 128 / 255.0f}},
        {"ff8000", {1, 128 / 255.0f, 0, 1}},
        {"#0x00ff00", {0, 1, 0, 1}},
        {"FF80008", {1, 128 / 255.0f, 0, 1}}, // seven digits: no alpha
        {"#FF", {1, 0, 0, 1}},                // short text: the missing pairs read as 0
        {"zz8000", {0, 128 / 255.0f, 0, 1}},  // a pair that is not hexadecimal reads as 0
    };
    // In "0xFF800080" the prefix is dropped and the pairs read FF = 1, 80 = 128/255, 00 = 0 and 80
    // = 128/255 for alpha. A missing colour pair gives 0, but a missing alpha gives 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectColor(BGColor::HexToColor(c.text), c.want);
    }
}

TEST(BGColor, StartsRedAndBlackThenFadesLinearly) {
    SceneRunner runner;
    SceneObject* o = runner.GetScene().CreateObject("Backdrop");
    o->AddComponent<MeshRenderer>();
    BGColor* bg = o->AddComponent<BGColor>();
    ASSERT_EQ(BGColor::Instance(), bg);
    ASSERT_TRUE(bg->_mat);
    ExpectColor(bg->_mat->GetColor("_Color0"), {1, 0, 0, 1});
    ExpectColor(bg->_mat->GetColor("_Color1"), {0, 0, 0, 1});

    bg->ChangeColor({0, 0, 1, 1}, {1, 1, 1, 1}, 0);
    {
        SCOPED_TRACE("a time of 0 shows the colours at once");
        ExpectColor(bg->_mat->GetColor("_Color0"), {0, 0, 1, 1});
    }

    // Each tick blends by the time left before it is counted down. With steps of 0.25 s the ticks
    // see 1, 0.75, 0.5 and 0.25 s left, which gives blends of 0, 0.25, 0.5 and 0.75.
    bg->ChangeColor({0, 1, 1, 1}, {0, 0, 0, 1}, 1.0f);
    runner.StepFrame(0.25f); // before this tick 1 s was left: nothing blended yet
    ExpectColor(bg->_mat->GetColor("_Color0"), {0, 0, 1, 1});
    runner.StepFrame(0.25f);
    runner.StepFrame(0.25f); // 0.5 s left of 1: half way
    ExpectColor(bg->_mat->GetColor("_Color0"), {0, 0.5f, 1, 1});
    ExpectColor(bg->_mat->GetColor("_Color1"), {0.5f, 0.5f, 0.5f, 1});
    runner.StepFrame(0.25f);
    runner.StepFrame(0.25f);
    // The stored colour has arrived at the target, while the material still shows the blend of
    // 0.75 checked next.
    ExpectColor(bg->_c1, {0, 1, 1, 1});
    // The last tick blended at 0.25 s left, one frame short of the new colours.
    ExpectColor(bg->_mat->GetColor("_Color0"), {0, 0.75f, 1, 1});
}

TEST(CameraController, SecondSwitchQueuesBehindTheFirstGlide) {
    SceneRunner runner;
    SceneObject* o = runner.GetScene().CreateObject("Camera");
    o->AddComponent<Camera>();
    CameraController* cam = o->AddComponent<CameraController>();
    ASSERT_EQ(CameraController::Instance(), cam);
    Transform& t = o->GetTransform();
    const Quat turned = Math::Euler(Vec3(0, 90, 0));

    // Both switches are asked for before any frame runs. Each glide takes about a second, so the
    // checks at 0.5, 1.05 and 2.1 s fall in the first glide, just after its end, and after the
    // second.
    cam->SwitchCamPos(Vec3(10, 0, 0), turned);
    cam->SwitchCamPos(Vec3(10, 0, 20), Math::Identity());
    runner.RunFor(0.5f);
    EXPECT_GT(t.Position().x, 1.0f) << "the move runs with the turn";
    EXPECT_EQ(t.Position().z, 0) << "the second move waits";
    runner.RunFor(0.55f);
    // Both targets have x = 10, so this holds although the second glide has already started along
    // z.
    EXPECT_NEAR(t.Position().x, 10, 1e-3f);
    // A quaternion and its negative are the same rotation, so the absolute dot product is 1 when
    // the two turns agree.
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), turned)), 1, 2e-3f) << "the second turn has barely begun";
    runner.RunFor(1.05f);
    EXPECT_NEAR(glm::distance(t.Position(), Vec3(10, 0, 20)), 0, 1e-3f);
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), Math::Identity())), 1, 1e-4f);

    cam->SetCamOrthographic();
    EXPECT_TRUE(o->GetComponent<Camera>()->Orthographic());
    cam->SetCamPerspective();
    EXPECT_FALSE(o->GetComponent<Camera>()->Orthographic());
}

} // namespace
