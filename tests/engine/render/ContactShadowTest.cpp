/*
 * Tests the soft dark patch drawn beneath an object, first as geometry and then as pixels.
 * Footprint gives four corners and an opacity, or false when there is nothing to draw; it follows
 * the object's height and turn and the slope of a ramp below. The blob texture is checked by its
 * alpha values. The last fixture renders a lit floor offscreen and reads back how far it was
 * darkened.
 */
#include "engine/render/ContactShadow.h"
#include "TestSupport.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ContactShadowPlacement : public ::testing::Test {
protected:
    // The scene owns the object, so the reference is good while m_runner lives. A frame is stepped
    // before returning so that the caster is in place when the test asks for its footprint.
    ContactShadow& Caster(const Vec3& at, float yaw = 0) {
        SceneObject* o = m_runner.GetScene().CreateObject("car");
        o->GetTransform().SetPosition(at);
        o->GetTransform().SetEulerAngles({0, yaw, 0});
        auto* s = o->AddComponent<ContactShadow>();
        s->SetSize({2, 4});
        s->SetOpacity(0.6f);
        m_runner.StepFrame();
        return *s;
    }
    /// A 3 × 3 slab tilted like a ramp, its top 0.1 above `at`, on the layer ramps use.
    void Ramp(const Vec3& at, float pitch) {
        SceneObject* o = m_runner.GetScene().CreateObject("ramp");
        o->SetLayer(Layers::NameToLayer("Raycast"));
        o->GetTransform().SetPosition(at);
        o->GetTransform().SetEulerAngles({pitch, 0, 0});
        // The box is 0.2 thick and centred on the object, which puts its top 0.1 above the given
        // point.
        o->AddComponent<BoxCollider>()->SetSize({3, 0.2f, 3});
    }
    SceneRunner m_runner;
};

TEST_F(ContactShadowPlacement, LiesUnderItsObjectAndFadesWithHeight) {
    struct Case {
        const char* name;
        float height;
        bool drawn;
        float alpha;
        float halfWidth; ///< of the patch across the object
    };
    // Opacity 0.6, gone 4 units up; higher the patch spreads by up to a third.
    const Case cases[] = {{"standing on the road", 0, true, 0.6f, 1},
                          {"halfway up", 2, true, 0.3f, 1.175f},
                          {"at the fade height", 4, false, 0, 0},
                          {"below the road, falling into a hole", -1, true, 0.6f, 1}};
    // Opacity falls in a straight line: 0.6 × (1 − 2/4) = 0.3 at height 2, where the half width
    // has grown from 1 to 1.175. Below the road the height counts as none, so the patch stays at
    // full strength.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactShadow& s = Caster({5, c.height, 7});
        // Corner 0 to 1 runs across the object, 0 to 3 along it, and 0 and 2 lie diagonally
        // opposite, so their midpoint is the centre of the patch.
        std::array<Vec3, 4> corners;
        float alpha = -1;
        ASSERT_EQ(s.Footprint(corners, alpha), c.drawn);
        // Without a patch the corners have no meaning and are not looked at.
        if (!c.drawn) continue;
        EXPECT_NEAR(alpha, c.alpha, 1e-4f);
        for (const Vec3& p : corners)
            EXPECT_NEAR(p.y, 0.05f, 1e-4f) << "just over the road";
        EXPECT_NEAR(corners[1].x - corners[0].x, 2 * c.halfWidth, 1e-3f);
        EXPECT_NEAR(corners[3].z - corners[0].z, 4 * c.halfWidth, 1e-3f) << "long along the object";
        EXPECT_NEAR((corners[0].x + corners[2].x) / 2, 5, 1e-4f);
        EXPECT_NEAR((corners[0].z + corners[2].z) / 2, 7, 1e-4f);
    }
}

TEST_F(ContactShadowPlacement, TurnsWithItsObject) {
    ContactShadow& s = Caster({0, 0, 0}, 90);
    std::array<Vec3, 4> c;
    float alpha = 0;
    ASSERT_TRUE(s.Footprint(c, alpha));
    // Turned a quarter, the long side lies along x.
    EXPECT_NEAR(std::abs(c[3].x - c[0].x), 4, 1e-3f);
    EXPECT_NEAR(std::abs(c[1].z - c[0].z), 2, 1e-3f);
}

TEST_F(ContactShadowPlacement, LiesOnARampBelowButNotOnOtherColliders) {
    Ramp({0, 0.5f, 0}, -18);
    // A car's own box, on the default layer, right under the caster's origin.
    SceneObject* own = m_runner.GetScene().CreateObject("own");
    own->GetTransform().SetPosition({10, 0.5f, 0});
    own->AddComponent<BoxCollider>()->SetSize({2, 1, 4});

    // The caster stands about 0.1 above the ramp's top, so nearly all of its 0.6 opacity is left:
    // roughly 0.6 × (1 − 0.1/4) = 0.585.
    ContactShadow& onRamp = Caster({0, 0.7f, 0});
    std::array<Vec3, 4> c;
    float alpha = 0;
    ASSERT_TRUE(onRamp.Footprint(c, alpha));
    const float mid = (c[0].y + c[2].y) / 2;
    EXPECT_GT(mid, 0.5f) << "on the ramp's top, not the road under it";
    EXPECT_GT(c[3].y, c[0].y + 0.5f) << "tilted with the slope: higher at the front";
    EXPECT_GT(alpha, 0.55f) << "close above the ramp, so nearly full";

    // The box beside the ramp spans heights 0 to 1 here; if it counted as ground, the corners
    // would not lie at 0.05.
    ContactShadow& beside = Caster({10, 0, 0});
    ASSERT_TRUE(beside.Footprint(c, alpha));
    EXPECT_NEAR(c[0].y, 0.05f, 1e-4f) << "the object's own collider does not lift it";
}

TEST(ContactShadowBlob, IsSolidInTheMiddleAndClearAtTheEdges) {
    const Texture& t = *ContactShadow::BlobTexture();
    // Pixels are four bytes each, row after row, with alpha as the fourth.
    auto alphaAt = [&](int x, int y) { return t.Pixels()[(static_cast<size_t>(y) * t.Width() + x) * 4 + 3]; };
    const int n = t.Width();
    EXPECT_EQ(alphaAt(n / 2, n / 2), 255);
    EXPECT_EQ(alphaAt(0, n / 2), 0);
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_GT(alphaAt(n / 8, n / 2), 0) << "a soft edge, not a cut";
    EXPECT_LT(alphaAt(n / 8, n / 2), 255);
}

} // namespace

#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"

#include <cstdlib>

namespace {

/// A white floor seen from straight above in an offscreen window, with a shadow caster over it.
class ContactShadowDrawn : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver when video starts, so the variable has to be set before the
        // window is opened.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        AppWindow::Settings s;
        s.width = 96;
        s.height = 96;
        s.offscreen = true;
        s.vsync = false;
        std::string error;
        // A machine without a usable GL context skips the test instead of failing it.
        if (!m_window.Open(s, error)) GTEST_SKIP() << "no GL context can be made here: " << error;
        ASSERT_TRUE(m_renderer.Init(error)) << error;
        RenderSettings::Reset();
        // Full white ambient light lets the bare floor read as 255, the base for the expected
        // values below.
        RenderSettings::SetAmbientLight(Color::White());
        Scene& scene = m_runner.GetScene();
        SceneObject* cam = scene.CreateObject("camera");
        cam->GetTransform().SetPosition({0, 10, 0});
        cam->GetTransform().SetEulerAngles({90, 0, 0}); // looking down
        cam->AddComponent<Camera>()->SetBackgroundColor(Color::Black());
        auto* floor = scene.CreateObject("floor")->AddComponent<MeshRenderer>();
        floor->SetMesh(MeshKind::Plane, {40, 0, 40});
        m_caster = scene.CreateObject("caster");
        auto* shadow = m_caster->AddComponent<ContactShadow>();
        shadow->SetSize({3, 3});
        shadow->SetOpacity(0.5f);
    }
    // Render settings are global, so they are reset here as well as in SetUp, to keep the white
    // light out of later tests.
    void TearDown() override { RenderSettings::Reset(); }
    /// Red of the pixel in the middle of the view and of one near its corner.
    std::pair<int, int> Draw() {
        m_runner.StepFrame();
        const int w = m_window.DrawableWidth(), h = m_window.DrawableHeight();
        m_renderer.Render(m_runner.GetScene(), Camera::Main(m_runner.GetScene()), w, h, nullptr);
        std::vector<uint8_t> px;
        m_renderer.ReadPixels(w, h, px);
        auto red = [&](int x, int y) { return static_cast<int>(px[(static_cast<size_t>(y) * w + x) * 4]); };
        // The patch is at the centre of the view; the pixel at (4, 4) shows floor well outside its
        // 3 × 3 units.
        return {red(w / 2, h / 2), red(4, 4)};
    }

    SceneRunner m_runner;
    AppWindow m_window;
    // Members are destroyed in reverse order, so the renderer goes before the window that holds
    // its GL context; keep it declared after m_window.
    GLRenderer m_renderer;
    SceneObject* m_caster = nullptr;
};

TEST_F(ContactShadowDrawn, DarkensTheFloorUnderItsObjectByItsOpacity) {
    struct Case {
        float height;
        int middle; ///< expected red under the object; the floor is 255
    };
    // Half opacity on the floor, a quarter halfway to the fade height, nothing above it.
    for (const Case& c : {Case{0, 128}, Case{2, 191}, Case{5, 255}}) {
        SCOPED_TRACE(c.height);
        m_caster->GetTransform().SetPosition({0, c.height, 0});
        auto [middle, corner] = Draw();
        EXPECT_NEAR(middle, c.middle, 3);
        EXPECT_EQ(corner, 255) << "the floor away from the object";
    }
    // Reads the last frame drawn, so the case at height 5, above the fade height, must stay last
    // in the list.
    EXPECT_EQ(m_renderer.LastFrame().transparentItems, 0) << "a faded-out shadow draws nothing";
}

} // namespace
