#include "TestSupport.h"
#include "engine/app/RunOptions.h"
#include "engine/core/Application.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct Shot {
    std::shared_ptr<Texture> image;
    struct Px {
        int r, g, b;
    };
    Px At(int x, int y) const {
        const auto& p = image->Pixels();
        size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(image->Width()) + static_cast<size_t>(x)) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }
    /// Pixels in the rectangle that pass the test.
    template <class Fn> int Count(int x0, int y0, int x1, int y1, Fn&& fn) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                n += fn(At(x, y)) ? 1 : 0;
        }
        return n;
    }
};

bool CanOpenOffscreenWindow(std::string& error) {
    AppWindow probe;
    AppWindow::Settings s;
    s.width = 64;
    s.height = 64;
    s.offscreen = true;
    return probe.Open(s, error);
}

} // namespace

// The demo scene as the player sees it, through the same runner as `arcpark --scene ... --screenshot`.
TEST(RunWindowed, DemoScreenshotShowsSkyObjectsAndText) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    if (!CanOpenOffscreenWindow(error)) GTEST_SKIP() << "no GL context can be made here: " << error;

    TempDir dir;
    Time::Reset();
    Time::UseSimulatedRealtime(true);
    App app;
    ASSERT_TRUE(app.Start(
        [](Scene& s, std::string& e) { return SceneLoader::LoadScene("scenes/demo.json", s, e); }, error))
        << error;
    RunOptions options;
    options.frames = 5;
    options.screenshotPath = (dir.Path() / "demo.png").string();
    {
        LogCapture log;
        ASSERT_EQ(RunWindowed(app, options), 0);
        EXPECT_TRUE(log.Contains("Screenshot written to"));
    }
    Time::UseSimulatedRealtime(false);
    EXPECT_EQ(Screen::Width(), 540);
    EXPECT_EQ(Screen::Height(), 960);
    EXPECT_EQ(Time::FrameCount(), 5u);

    std::ifstream in(options.screenshotPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    Shot shot{Texture::Decode("demo.png", bytes.str(), error)};
    ASSERT_TRUE(shot.image) << error;
    ASSERT_EQ(shot.image->Width(), 540);
    ASSERT_EQ(shot.image->Height(), 960);

    // The camera's background colour (0.53, 0.75, 0.92) at the top corners.
    for (int x : {2, 537}) {
        auto sky = shot.At(x, 2);
        EXPECT_NEAR(sky.r, 135, 2);
        EXPECT_NEAR(sky.g, 191, 2);
        EXPECT_NEAR(sky.b, 235, 2);
    }
    // The blue sphere at its projected centre: blue, shaded by the light.
    Camera* cam = Camera::Main(app.GetScene());
    ASSERT_TRUE(cam);
    Vec3 c = cam->WorldToScreenPoint({0, 1, 1.5f}, 540, 960);
    auto sphere = shot.At(static_cast<int>(c.x), static_cast<int>(c.y));
    EXPECT_GT(sphere.b, 150);
    EXPECT_GT(sphere.b, sphere.r + 80);
    EXPECT_GT(sphere.b, sphere.g + 40);
    // The red box, left of it.
    Vec3 box = cam->WorldToScreenPoint({-3, 0.75f, 0}, 540, 960);
    auto red = shot.At(static_cast<int>(box.x), static_cast<int>(box.y));
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 80);

    // White title text in its strip at the top, and none in the sky just below it.
    auto white = [](Shot::Px p) { return p.r > 235 && p.g > 235 && p.b > 235; };
    EXPECT_GT(shot.Count(100, 40, 440, 120, white), 300);
    EXPECT_EQ(shot.Count(100, 130, 440, 200, white), 0);
    // The orange button with its white label near the bottom.
    auto orange = [](Shot::Px p) { return p.r > 230 && p.g > 110 && p.g < 170 && p.b < 60; };
    EXPECT_GT(shot.Count(140, 790, 400, 870, orange), 10000);
    EXPECT_GT(shot.Count(200, 800, 340, 860, white), 100);
}

TEST(RunWindowed, AnUnwritableScreenshotFailsTheRun) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    if (!CanOpenOffscreenWindow(error)) GTEST_SKIP() << "no GL context can be made here: " << error;
    App app;
    ASSERT_TRUE(app.Start([](Scene&, std::string&) { return true; }, error));
    RunOptions options;
    options.frames = 1;
    options.screenshotPath = "/nonexistent-folder/shot.png";
    EXPECT_NE(RunWindowed(app, options), 0);
    // The runner's hooks are gone with its window.
    EXPECT_FALSE(app.m_onRender);
    EXPECT_FALSE(app.m_onInput);
}

TEST(GameArea, IsTheWidestCentredPortraitColumnOfTheWindow) {
    struct Case {
        int w, h;
        AppWindow::Area want;
    } const cases[] = {
        {540, 960, {0, 0, 540, 960}},     // the portrait reference: all of it
        {1080, 2340, {0, 0, 1080, 2340}}, // taller phones too
        {1080, 1920, {0, 0, 1080, 1920}}, // exactly 9:16
        {1280, 720, {437, 0, 405, 720}},  // a landscape desktop window: a centred column
        {1920, 1080, {656, 0, 607, 1080}}, {720, 720, {157, 0, 405, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const AppWindow::Area a = AppWindow::GameArea(c.w, c.h);
        EXPECT_EQ(a, c.want);
        EXPECT_LE(a.x + a.width, c.w);
    }
}

namespace {

/// At frame 2 resizes the window it runs in to 1280×720 (when asked to) and clicks the window's
/// centre; notes where the game saw the press.
class ResizeAndClick : public Component {
public:
    bool m_resize = false;
    int m_frame = 0;
    Vec2 m_pointerSeen{-1};

    void Update() override {
        ++m_frame;
        if (Input::GetPointerDown()) m_pointerSeen = Input::PointerPosition();
        if (m_frame != 2) return;
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        ASSERT_TRUE(window);
        if (m_resize) SDL_SetWindowSize(window, 1280, 720);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.x = 640;
        e.button.y = 360;
        SDL_PushEvent(&e);
    }
    static void Reflect(TypeBuilder<ResizeAndClick>& t) { t.Field("m_resize", &ResizeAndClick::m_resize); }
};
REGISTER_TYPE(ResizeAndClick);

/// A camera looking at a white box, a backdrop (green at the bottom, magenta at the top) behind.
std::string WideScene(bool resize) {
    return std::string(R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
       "components": [{"type": "Camera", "backgroundColor": [0.2, 0.2, 0.9]}],
       "children": [{"name": "Backdrop", "position": [0, 0, 900], "components": [
         {"type": "MeshRenderer", "mesh": "Quad", "size": [2000, 2000, 1],
          "material": {"shader": "Backdrop", "colors": {"_Color0": [0, 1, 0, 1], "_Color1": [1, 0, 1, 1]}}}]}]},
      {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "Box", "size": [2, 2, 2],
        "material": {"shader": "Backdrop", "colors": {"_Color0": [1, 1, 1, 1], "_Color1": [1, 1, 1, 1]}}}]},
      {"name": "Probe", "components": [{"type": "ResizeAndClick", "m_resize": )") +
           (resize ? "true" : "false") + "}]}]}";
}

/// Runs the scene in an offscreen window of the given size for `frames` frames.
ResizeAndClick* RunWide(App& app, const std::string& sceneText, int w, int h, int frames,
                        const std::string& shot) {
    std::string error;
    Time::Reset();
    Time::UseSimulatedRealtime(true);
    Input::Reset();
    Screen::Set(540, 960, 160);
    EXPECT_TRUE(app.Start(
        [&](Scene& s, std::string& e) { return SceneLoader::LoadSceneText("wide.json", sceneText, s, e); },
        error))
        << error;
    RunOptions options;
    options.frames = frames;
    options.windowWidth = w;
    options.windowHeight = h;
    options.screenshotPath = shot;
    {
        LogCapture log;
        EXPECT_EQ(RunWindowed(app, options), 0);
    }
    Time::UseSimulatedRealtime(false);
    Input::Reset(); // the click is never released
    return app.GetScene().FindObjectOfType<ResizeAndClick>();
}

} // namespace

// A landscape window: the game keeps its portrait shape in the middle, the backdrop's gradient
// fills the sides, and the pointer lands in the game's own pixels.
TEST(RunWindowed, ALandscapeWindowShowsThePortraitGameCentredWithTheBackdropBeside) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    if (!CanOpenOffscreenWindow(error)) GTEST_SKIP() << "no GL context can be made here: " << error;
    constexpr int kW = 960, kH = 540;
    const AppWindow::Area area = AppWindow::GameArea(kW, kH);
    ASSERT_EQ(area, (AppWindow::Area{328, 0, 303, 540}));
    // Run as the player would, in its own process: `arcpark --window 960x540 --screenshot`.
    TempDir dir;
    std::string scene = WideScene(false);
    scene.replace(scene.find(R"(,
      {"name": "Probe")"),
                  std::string::npos, "]}");
    dir.Write("wide.json", scene);
    const std::string path = (dir.Path() / "wide.png").string();
    const std::string cmd = std::string(ARCPARK_EXE) + " --frames 3 --window 960x540 --scene " +
                            (dir.Path() / "wide.json").string() + " --data-dir " +
                            (dir.Path() / "data").string() + " --screenshot " + path + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    Shot shot{Texture::Decode("wide.png", bytes.str(), error)};
    ASSERT_TRUE(shot.image) << error;
    ASSERT_EQ(shot.image->Width(), kW);
    ASSERT_EQ(shot.image->Height(), kH);
    // The margins: the backdrop's green at the bottom, magenta at the top, on both sides.
    for (int x : {10, kW - 10}) {
        SCOPED_TRACE(x);
        auto bottom = shot.At(x, kH - 2), top = shot.At(x, 1);
        EXPECT_LT(bottom.r, 10);
        EXPECT_GT(bottom.g, 245);
        EXPECT_GT(top.r, 245);
        EXPECT_LT(top.g, 10);
    }
    // The game's column: the white box in the middle, as tall as it is wide (not stretched to
    // the window's shape), and nothing of the game in the margins.
    auto white = [](Shot::Px p) { return p.r > 245 && p.g > 245 && p.b > 245; };
    int across = shot.Count(0, kH / 2, kW, kH / 2 + 1, white);
    int down = shot.Count(kW / 2, 0, kW / 2 + 1, kH, white);
    EXPECT_GT(across, 10);
    EXPECT_NEAR(across, down, 2);
    EXPECT_EQ(shot.Count(0, 0, area.x, kH, white), 0);
    EXPECT_EQ(shot.Count(area.x + area.width, 0, kW, kH, white), 0);
}

// Resizing the window while the game runs gives the game its new area at once: the screen size
// the interface and the camera read, and the pointer's pixels. (The offscreen driver keeps its
// first surface, so this run's pixels are not looked at.)
TEST(RunWindowed, AResizedWindowHandsTheGameItsNewArea) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    if (!CanOpenOffscreenWindow(error)) GTEST_SKIP() << "no GL context can be made here: " << error;
    App app;
    ResizeAndClick* probe = RunWide(app, WideScene(true), 540, 960, 4, "");
    ASSERT_TRUE(probe);
    EXPECT_EQ(Screen::Width(), 405);
    EXPECT_EQ(Screen::Height(), 720);
    EXPECT_EQ(probe->m_pointerSeen, Vec2(640 - 437, 360));
}
