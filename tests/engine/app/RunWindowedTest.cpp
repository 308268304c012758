#include "TestSupport.h"
#include "engine/app/RunOptions.h"
#include "engine/core/Application.h"
#include "engine/data/SceneLoader.h"
#include "engine/platform/AppWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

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
