/*
 * Renders small scenes offscreen and compares single pixels with colours worked out by hand. The
 * fixture opens a window, starts the renderer and places a camera; a test then builds objects,
 * calls Draw and probes the stored frame by pixel or by world position. Draw must come before any
 * probe, as the probes read only the last frame copied back. Render settings are global, so they
 * are reset around each test. The tests cover shaders, trails, particles, sprites, interface
 * quads, meshes inside a canvas and batching.
 */
#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneLoader.h"
#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/UIDrawList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Rgb {
    int r, g, b;
};

// Clamps and then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, where plain truncation
// would give 127.
Rgb ToRgb(const Color& c) {
    auto f = [](float v) { return static_cast<int>(Math::Clamp01(v) * 255 + 0.5f); };
    return {f(c.r), f(c.g), f(c.b)};
}

/// Draws scenes into an offscreen window with Mesa's software GL and reads the pixels back.
class OffscreenRender : public ::testing::Test {
public:
    void SetUp() override {
        // Must be set before the window opens, because SDL picks its video driver when video
        // starts. The final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        AppWindow::Settings s;
        s.width = 180;
        s.height = 320;
        s.offscreen = true;
        s.vsync = false;
        std::string error;
        // A machine without GL skips the test instead of failing it. The skip leaves SetUp at once
        // with m_camera still null; the test body does not run, but TearDown does.
        if (!m_window.Open(s, error)) GTEST_SKIP() << "no GL context can be made here: " << error;
        // Comes after Open, since the renderer needs the window's GL context.
        ASSERT_TRUE(m_renderer.Init(error)) << error;
        RenderSettings::Reset();
        m_cameraObject = Scene().CreateObject("camera");
        // Puts the origin 10 units in front of the camera, a distance that the fog and canvas
        // tests rely on.
        m_cameraObject->GetTransform().SetPosition({0, 0, -10});
        m_camera = m_cameraObject->AddComponent<Camera>();
        m_camera->SetBackgroundColor(kBackground);
    }
    // Keeps ambient light and fog set by one test from reaching the next. It touches nothing that
    // a skipped SetUp leaves unset.
    void TearDown() override { RenderSettings::Reset(); }

    ::Scene& Scene() { return m_runner.GetScene(); }
    int Width() const { return m_window.DrawableWidth(); }
    int Height() const { return m_window.DrawableHeight(); }

    // Renders through the scene's main camera and copies the frame into m_pixels, replacing the
    // previous one. Without a draw list, only the world is drawn.
    void Draw(const UIDrawList* ui = nullptr) {
        m_renderer.Render(Scene(), Camera::Main(Scene()), Width(), Height(), ui);
        m_renderer.ReadPixels(Width(), Height(), m_pixels);
    }
    // Rows follow one another from the top, four bytes per pixel; at a width of 180, pixel (3, 2)
    // starts at (2 * 180 + 3) * 4 = 1452. The position must lie inside the frame, and Draw must
    // have filled it.
    Rgb Pixel(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Width()) + static_cast<size_t>(x)) * 4;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    /// The pixel where a world point lands.
    Rgb PixelAt(const Vec3& world) const {
        // Projects with the drawable size, the same one Draw renders at, so the result indexes the
        // stored frame directly. The casts cut the fraction off, giving the pixel that contains
        // the point.
        Vec3 s =
            m_camera->WorldToScreenPoint(world, static_cast<float>(Width()), static_cast<float>(Height()));
        return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    // The default tolerance of 2 steps out of 255 leaves room for rounding in shading and
    // blending.
    static void ExpectNear(const Rgb& got, const Rgb& want, int tolerance = 2) {
        EXPECT_NEAR(got.r, want.r, tolerance);
        EXPECT_NEAR(got.g, want.g, tolerance);
        EXPECT_NEAR(got.b, want.b, tolerance);
    }
    /// A 4 × 4 quad at the origin facing the camera.
    MeshRenderer* AddQuad(std::shared_ptr<Material> material) {
        auto* r = Scene().CreateObject("quad")->AddComponent<MeshRenderer>();
        // Covers -2 to 2 in x and y, so probes at a height of 1.5 still land on it.
        r->SetMesh(MeshKind::Quad, {4, 4, 0});
        r->SetSharedMaterial(std::move(material));
        return r;
    }

    static constexpr Color kBackground{0.1f, 0.2f, 0.3f, 1};
    SceneRunner m_runner;
    // Declared before the renderer, so it is destroyed after it and the renderer never outlives
    // its window.
    AppWindow m_window;
    GLRenderer m_renderer;
    SceneObject* m_cameraObject = nullptr;
    Camera* m_camera = nullptr;
    std::vector<uint8_t> m_pixels;
};

} // namespace

TEST_F(OffscreenRender, ShadersDrawWhatTheirPropertiesSay) {
    struct Probe {
        Vec3 world;
        Rgb expect;
    };
    struct Case {
        const char* name;
        // Changes settings, renderer or material after the quad has been added and before the
        // frame is drawn.
        std::function<void(OffscreenRender&, MeshRenderer&, Material&)> setup;
        std::vector<Probe> probes;
    };
    const Color red(0.8f, 0.2f, 0.1f);
    const Case cases[] = {
        {"day under white ambient shows its colour",
         [&](OffscreenRender&, MeshRenderer&, Material& m) {
             RenderSettings::SetAmbientLight(Color::White());
             m.SetMainColor(red);
         },
         {{{0, 0, 0}, ToRgb(red)}}},
        {"day lit head-on by the light and no ambient",
         [&](OffscreenRender& t, MeshRenderer&, Material& m) {
             RenderSettings::SetAmbientLight(Color::Black());
             // Half intensity halves each channel of the surface: 0.8, 0.2, 0.1 becomes 0.4, 0.1,
             // 0.05.
             t.Scene().CreateObject("sun")->AddComponent<Light>()->SetIntensity(0.5f); // shines along +z
             m.SetMainColor(red);
         },
         {{{0, 0, 0}, ToRgb(Color(0.4f, 0.1f, 0.05f))}}},
        {"day with neither light nor ambient is black",
         [&](OffscreenRender&, MeshRenderer&, Material& m) {
             RenderSettings::SetAmbientLight(Color::Black());
             m.SetMainColor(red);
         },
         {{{0, 0, 0}, {0, 0, 0}}}},
        {"night dims the surface and keeps emission bright",
         [&](OffscreenRender&, MeshRenderer&, Material& m) {
             RenderSettings::SetAmbientLight(Color::White());
             m.SetShader(Shader::Find("Night"));
             // The expected colour takes half the surface, 0.6 to 0.3, and then adds the emission
             // undimmed: red is 0.3 + 0.5 = 0.8, the others stay at 0.3.
             m.SetMainColor(Color(0.6f, 0.6f, 0.6f));
             m.SetColor("_EmissionColor", Color(0.5f, 0, 0));
         },
         {{{0, 0, 0}, ToRgb(Color(0.8f, 0.3f, 0.3f))}}},
        {"tint blends over the background",
         [&](OffscreenRender&, MeshRenderer&, Material& m) {
             m.SetShader(Shader::Find("Tint"));
             // At alpha 0.5, half the background 0.1, 0.2, 0.3 remains and half of full green is
             // added: 0.05, 0.1 + 0.5 = 0.6, 0.15.
             m.SetColor("_TintColor", Color(0, 1, 0, 0.5f));
         },
         {{{0, 0, 0}, ToRgb(Color(0.05f, 0.6f, 0.15f))}}},
        {"backdrop goes from _Color0 at the bottom to _Color1 at the top",
         [&](OffscreenRender&, MeshRenderer&, Material& m) {
             m.SetShader(Shader::Find("Backdrop"));
             // The lower probe at y = -1.5 is 0.5 up a quad 4 units tall, an eighth of the way, so
             // it mixes 0.875 of _Color0 with 0.125 of _Color1. The upper probe is the mirror
             // image.
             m.SetColor("_Color0", Color(1, 0, 0));
             m.SetColor("_Color1", Color(0, 0, 1));
         },
         {{{0, -1.5f, 0}, ToRgb(Color(0.875f, 0, 0.125f))}, {{0, 1.5f, 0}, ToRgb(Color(0.125f, 0, 0.875f))}}},
        {"fill is solid below the fill height and pale above",
         [&](OffscreenRender&, MeshRenderer&, Material& m) {
             RenderSettings::SetAmbientLight(Color::White());
             m.SetShader(Shader::Find("Fill"));
             m.SetMainColor(red);
             m.SetColor("_EmptyColor", Color(1, 1, 1));
             m.SetFloat("_MinY", -2);
             m.SetFloat("_MaxY", 2);
             // The boundary is -2 + 0.75 * 4 = 1, which puts one probe half a unit below it and
             // the other half a unit above.
             m.SetFloat("_Fill", 0.75f); // height 1
         },
         {{{0, 0.5f, 0}, ToRgb(red)}, {{0, 1.5f, 0}, ToRgb(Color(0.8f, 0.8f, 0.8f))}}},
        {"distance fog covers far surfaces",
         [&](OffscreenRender&, MeshRenderer&, Material& m) {
             m.SetMainColor(red);
             RenderSettings::SetFog(true);
             RenderSettings::SetFogColor(Color(0.9f, 0.9f, 0.5f));
             // Fog is complete from distance 5 on and the quad is 10 away, so nothing of its red
             // is left.
             RenderSettings::SetFogDistances(1, 5);
         },
         {{{0, 0, 0}, ToRgb(Color(0.9f, 0.9f, 0.5f))}}},
        {"a switched-off renderer is not drawn",
         [&](OffscreenRender&, MeshRenderer& r, Material&) { r.SetEnabled(false); },
         {{{0, 0, 0}, ToRgb(kBackground)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from default settings, so the ambient light or fog of the one before
        // cannot colour it.
        RenderSettings::Reset();
        // Walks a copy of the root list, because destroying roots while walking the live list
        // could invalidate the loop. The camera is kept, as m_camera points into it.
        for (SceneObject* root : std::vector<SceneObject*>(Scene().Roots())) {
            if (root != m_cameraObject) Scene().DestroyImmediate(root);
        }
        auto material = std::make_shared<Material>(Shader::Find("Day"));
        MeshRenderer* quad = AddQuad(material);
        c.setup(*this, *quad, *material);
        Draw();
        // The corner lies outside the quad, so it must show the plain background in every case,
        // even with fog on.
        ExpectNear(Pixel(0, 0), ToRgb(kBackground));
        for (const Probe& p : c.probes)
            ExpectNear(PixelAt(p.world), p.expect);
    }
}

TEST_F(OffscreenRender, TrailsParticlesAndSpritesAreDrawnWhereTheyAre) {
    // A red trail dragged across the view along y = 2.
    SceneObject* runner = Scene().CreateObject("runner");
    auto* trail = runner->AddComponent<TrailRenderer>();
    // Has to outlast the steps below, because the probe at x = -2 looks at a part laid down early.
    trail->SetLifetime(5);
    trail->SetWidths(1, 1);
    trail->SetColorGradient(Gradient({{Color(1, 0, 0), 0}}, {{1, 0}}));
    for (int i = 0; i <= 12; ++i) {
        // Moves from x = -3 to -3 + 0.5 * 12 = 3, with a frame after each move so the trail can
        // take up the new position.
        runner->GetTransform().SetPosition({-3 + 0.5f * static_cast<float>(i), 2, 0});
        m_runner.StepFrame();
    }
    // One green particle held still at the origin.
    SceneObject* fx = Scene().CreateObject("fx");
    auto* ps = fx->AddComponent<ParticleSystem>();
    // Stopping and clearing leaves no particles of the system's own, so the one emitted below is
    // the only one. No frame is stepped between Emit and Draw, so it is still where it was born.
    ps->Stop();
    ps->Clear();
    auto psMat = std::make_shared<Material>(Shader::Find("Tint"));
    psMat->SetColor("_TintColor", Color(0, 1, 0));
    ps->SetSharedMaterial(psMat);
    ps->Emit(1);
    // A sprite of a blue texture below, tinted half.
    auto tex = std::make_shared<Texture>(2, 2, Texture::Format::RGBA8);
    // Writes the blue and alpha bytes of each of the four texels; for the last one these are bytes
    // 14 and 15.
    for (size_t i = 0; i < 4; ++i) {
        tex->EditPixels()[i * 4 + 2] = 255;
        tex->EditPixels()[i * 4 + 3] = 255;
    }
    SceneObject* sign = Scene().CreateObject("sign");
    sign->GetTransform().SetPosition({0, -2, 0});
    auto* sprite = sign->AddComponent<SpriteRenderer>();
    // Uses the whole 2 x 2 texture with its pivot in the middle, at one texel per unit, so the
    // sprite reaches from y = -3 to y = -1.
    sprite->SetSprite(std::make_shared<Sprite>(tex, Vec4(0, 0, 2, 2), Vec2(0.5f, 0.5f), 1.0f));
    sprite->SetColor(Color(1, 1, 1, 0.5f));

    Draw();
    ExpectNear(PixelAt({0, 2, 0}), {255, 0, 0});
    ExpectNear(PixelAt({-2, 2, 0}), {255, 0, 0});
    // A width of 1 reaches half a unit to each side of y = 2, so the trail ends at 2.5.
    ExpectNear(PixelAt({0, 2.8f, 0}), ToRgb(kBackground)); // outside the trail's width
    ExpectNear(PixelAt({0, 0, 0}), {0, 255, 0}, 3);
    // Half the background plus half of full blue: 0.05, 0.1 and 0.15 + 0.5 = 0.65.
    ExpectNear(PixelAt({0, -2, 0}), ToRgb(Color(0.05f, 0.1f, 0.65f)));
    ExpectNear(PixelAt({0, -3.5f, 0}), ToRgb(kBackground)); // the sprite is 2 units tall
}

TEST_F(OffscreenRender, InterfaceQuadsLandOnScreenPixels) {
    // An opaque cube in front of a camera-mode canvas covers it; the overlay is on top of all.
    RenderSettings::SetAmbientLight(Color::White());
    auto mat = std::make_shared<Material>(Shader::Find("Day"));
    mat->SetMainColor(Color(1, 1, 0));
    auto* cube = Scene().CreateObject("cube")->AddComponent<MeshRenderer>();
    cube->SetSharedMaterial(mat);
    cube->SetMesh(MeshKind::Box, {2, 2, 2});
    auto glyphs = std::make_shared<Texture>(2, 1, Texture::Format::Alpha8);
    // One byte per texel: the left one is fully covered, the right one empty.
    glyphs->EditPixels() = {255, 0};

    const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
    // Lists the corners in order around the rectangle, starting at a, so a and b must be opposite
    // corners. Coordinates are pixels with y growing downwards.
    auto quad = [](Vec2 a, Vec2 b, Color c) {
        UIQuad q;
        q.corners[0] = a;
        q.corners[1] = {b.x, a.y};
        q.corners[2] = b;
        q.corners[3] = {a.x, b.y};
        q.size = b - a;
        q.color = c;
        return q;
    };
    UIDrawList ui;
    UIQuad behind = quad({0, 0}, {w, h}, Color(1, 0, 1));
    behind.planeDistance = 20; // behind the cube, which stands 10 in front of the camera
    ui.quads.push_back(behind);
    UIQuad rounded = quad({10, 10}, {70, 50}, Color(0, 0, 1));
    // The corner arc is centred at (25, 25). The middle of pixel (11, 11) is about 19 away from
    // that, beyond the radius of 15, so it is cut off.
    rounded.cornerRadius = 15;
    ui.quads.push_back(rounded);
    UIQuad text = quad({100, 10}, {140, 30}, Color(0, 1, 1));
    // A raw pointer: glyphs has to stay alive until Draw has finished.
    text.texture = glyphs.get();
    text.uvMin = {0, 0};
    // Stretches two texels over 40 pixels, so the covered half ends near x = 120. The probes at
    // 105 and 135 stay well clear of that edge.
    text.uvMax = {1, 1};
    ui.quads.push_back(text);
    Draw(&ui);

    ExpectNear(PixelAt({0, 0, 0}), {255, 255, 0}); // the cube in front of the canvas
    ExpectNear(Pixel(static_cast<int>(w) - 5, static_cast<int>(h) - 5), {255, 0, 255});
    ExpectNear(Pixel(40, 30), {0, 0, 255});    // inside the rounded rectangle
    ExpectNear(Pixel(11, 11), {255, 0, 255});  // cut away by the rounded corner
    ExpectNear(Pixel(105, 20), {0, 255, 255}); // a glyph's covered texel takes the colour
    ExpectNear(Pixel(135, 20), {255, 0, 255}); // an empty texel shows what is below
    EXPECT_EQ(m_renderer.LastFrame().uiQuads, 3);
}

TEST_F(OffscreenRender, MeshBelowACanvasIsDrawnAmongTheInterface) {
    // A red panel, a green box on it and a blue square over the box's right part, on a canvas of
    // one unit per pixel. Drawn in the world, the box (40 units about the origin) would fill the view.
    const int oldWidth = Screen::Width(), oldHeight = Screen::Height();
    // Makes the screen the size of the drawable, so one canvas unit is one pixel of the frame read
    // back. The screen size is shared state, which is why the last line puts the old one back.
    Screen::Set(Width(), Height(), 160);
    RenderSettings::SetAmbientLight(Color::White());
    SceneObject* canvas = Scene().CreateObject("canvas");
    canvas->AddComponent<Canvas>();
    // Creation order matters here: panel, model and cover are siblings, and the checks expect
    // later ones to be drawn over earlier ones.
    auto element = [&](const char* name, Vec2 pos, Vec2 size, Color color) {
        SceneObject* o = Scene().CreateObject(name);
        o->GetTransform().SetParent(&canvas->GetTransform(), false);
        auto* r = o->AddComponent<RectTransform>();
        r->SetSizeDelta(size);
        r->SetAnchoredPosition(pos);
        o->AddComponent<Image>()->SetColor(color);
    };
    // Spans x from -90 to 0 and y from -50 to 50, so the probe at (-10, 0) falls on both panel and
    // box, while (-40, 40) falls on the panel alone.
    element("panel", {-45, 0}, {90, 100}, Color(1, 0, 0));
    SceneObject* model = Scene().CreateObject("model");
    model->GetTransform().SetParent(&canvas->GetTransform(), false);
    model->GetTransform().SetLocalScale(Vec3(40));
    auto* box = model->AddComponent<MeshRenderer>();
    auto mat = std::make_shared<Material>(Shader::Find("Day"));
    mat->SetMainColor(Color(0, 1, 0));
    box->SetSharedMaterial(mat);
    element("cover", {30, 0}, {40, 40}, Color(0, 0, 1));
    m_runner.StepFrame();

    UIDrawList ui;
    BuildUIDrawList(Scene(), ui);
    // The mesh is handed to the interface pass as a model, in place of being drawn with the world.
    ASSERT_EQ(ui.models.size(), 1u);
    Draw(&ui);
    // Takes offsets from the middle of the frame with y upwards, and flips y because pixel rows
    // count downwards: in a 180 x 320 frame, (-40, 40) is pixel (50, 120).
    auto at = [&](int x, int y) { return Pixel(Width() / 2 + x, Height() / 2 - y); };
    ExpectNear(at(-10, 0), {0, 255, 0});        // the box over the panel drawn before it
    ExpectNear(at(30, 0), {0, 0, 255});         // the square drawn after it covers it
    ExpectNear(at(-40, 40), {255, 0, 0});       // the panel beside the box
    ExpectNear(at(0, 100), ToRgb(kBackground)); // not drawn in the world as well
    Screen::Set(oldWidth, oldHeight, 160);
}

TEST_F(OffscreenRender, IdenticalPropsDrawInOneBatchUntilOneChanges) {
    // Each prop written with its own copy of the same material, as level files have them.
    std::string objects;
    // Lays out four columns and three rows. For prop5, 5 % 4 - 1.5 = -0.5 and 5 / 4 - 1 = 0 by
    // whole-number division, which is the spot probed at the end.
    for (int i = 0; i < 12; ++i) {
        if (!objects.empty()) objects += ",";
        objects += R"({"name": "prop)" + std::to_string(i) + R"(", "position": [)" +
                   std::to_string(i % 4 - 1.5) + ", " + std::to_string(i / 4 - 1) +
                   R"(, 0], "components": [{"type": "MeshRenderer", "mesh": "Box", "size": [0.5, 0.5, 0.5],
                   "material": {"shader": "Day", "color": [1, 0.5, 0]}}]})";
    }
    RenderSettings::SetAmbientLight(Color::White());
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("props.json", R"({"objects": [)" + objects + "]}", Scene(), error))
        << error;
    Draw();
    EXPECT_EQ(m_renderer.LastFrame().meshesDrawn, 12);
    // Twelve meshes in a single call are possible because the identical descriptions resolve to
    // one shared material.
    EXPECT_EQ(m_renderer.LastFrame().drawCalls, 1);
    ExpectNear(PixelAt({-1.5f, -1, 0}), {255, 128, 0});

    // One of them changes colour: it leaves the batch, and only it shows the change.
    Scene().Find("prop5")->GetComponent<MeshRenderer>()->GetMaterial().SetMainColor(Color(0, 0, 1));
    Draw();
    // One call for the eleven that still share a material and one for the prop that now has its
    // own copy.
    EXPECT_EQ(m_renderer.LastFrame().drawCalls, 2);
    ExpectNear(PixelAt({-0.5f, 0, 0}), {0, 0, 255});
    // The neighbour, prop6, stays orange, so the change went to a copy and not to the shared
    // material.
    ExpectNear(PixelAt({0.5f, 0, 0}), {255, 128, 0});
}
