#include "engine/ui/SafeAreaPanel.h"
#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenInsets.h"
#include "engine/ui/UILayout.h"

#include <gtest/gtest.h>

namespace {

// A 1080-wide canvas with a bar along its bottom (a banner's cover), a panel fitted to the safe
// area with a button anchored to its bottom corner and a backdrop that covers the whole screen,
// and a second panel that keeps a 1080 x 1920 layout whole.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [0, 0]},
      {"type": "Canvas"},
      {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}],
   "children": [
    {"name": "Cover", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 100]},
      {"type": "Image", "enabled": false}]},
    {"name": "Panel", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "SafeAreaPanel", "m_avoid": ["Canvas/Cover"]}],
     "children": [
      {"name": "Backdrop", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "SafeAreaPanel", "m_fit": "Screen"}]},
      {"name": "Button", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 120]},
        {"type": "Image"}]}]},
    {"name": "Whole", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "SafeAreaPanel", "m_avoid": ["Canvas/Cover"], "m_minSize": [1080, 1920]}],
     "children": [
      {"name": "Top", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [100, 100]},
        {"type": "Image"}]}]}
  ]}
]})";

struct Rect {
    float left, top, right, bottom;
};

class SafeArea : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Screen::Set(540, 960, 160); // half a pixel per canvas unit
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadSceneText("safe.json", kScene, m_runner.GetScene(), error)) << error;
    }
    void TearDown() override {
        ScreenInsets::Set({});
        Input::Reset();
        Screen::Set(540, 960, 160);
    }
    Rect On(const std::string& path) {
        const RectTransform& r = *m_runner.GetScene().Find(path)->GetComponent<RectTransform>();
        Vec2 a, b;
        EXPECT_TRUE(UILayout::ScreenPoint(r, {0, 1}, a));
        EXPECT_TRUE(UILayout::ScreenPoint(r, {1, 0}, b));
        return {a.x, a.y, b.x, b.y};
    }
    void ExpectRect(const std::string& path, const Rect& e) {
        SCOPED_TRACE(path);
        const Rect r = On(path);
        EXPECT_NEAR(r.left, e.left, 0.01f);
        EXPECT_NEAR(r.top, e.top, 0.01f);
        EXPECT_NEAR(r.right, e.right, 0.01f);
        EXPECT_NEAR(r.bottom, e.bottom, 0.01f);
    }
    SceneRunner m_runner;
};

TEST_F(SafeArea, PanelsKeepInsideTheInsetsAndAboveWhatCoversTheBottomWhileTheBackdropFillsTheScreen) {
    m_runner.StepFrame();
    ExpectRect("Canvas/Panel", {0, 0, 540, 960});
    ExpectRect("Canvas/Panel/Button", {0, 900, 100, 960});

    // A notch and a home bar: the panel keeps out of both, its backdrop does not.
    ScreenInsets::Set({47, 0, 34, 10});
    m_runner.StepFrame();
    ExpectRect("Canvas/Panel", {10, 47, 540, 926});
    ExpectRect("Canvas/Panel/Button", {10, 866, 110, 926});
    ExpectRect("Canvas/Panel/Backdrop", {0, 0, 540, 960});

    // The cover is taller than the home bar: the panel stands on it while it is drawn.
    m_runner.GetScene().Find("Canvas/Cover")->GetComponent<Image>()->SetEnabled(true);
    m_runner.StepFrame();
    ExpectRect("Canvas/Panel", {10, 47, 540, 910});
    // A banner that takes the taps over a taller strip lifts it further (the ad network sets
    // that strip every frame, so the panel fits at once here).
    Input::SetCoveredArea(100, 880, 340, 80);
    m_runner.GetScene().Find("Canvas/Panel")->GetComponent<SafeAreaPanel>()->Fit();
    ExpectRect("Canvas/Panel/Button", {10, 820, 110, 880});
    Input::SetCoveredArea(0, 0, 0, 0);
    m_runner.GetScene().Find("Canvas/Cover")->GetComponent<Image>()->SetEnabled(false);
    ScreenInsets::Set({});
    m_runner.StepFrame();
    ExpectRect("Canvas/Panel", {0, 0, 540, 960});
}

TEST_F(SafeArea, ALayoutThatNeedsItsWholeHeightIsScaledDownToFit) {
    m_runner.StepFrame();
    ExpectRect("Canvas/Whole", {0, 0, 540, 960});
    ExpectRect("Canvas/Whole/Top", {245, 0, 295, 50});
    m_runner.GetScene().Find("Canvas/Cover")->GetComponent<Image>()->SetEnabled(true);
    m_runner.StepFrame();
    // 1820 of the 1920 units are left: the layout shrinks by 1820 / 1920 and still spans the
    // whole width, being wider than 1080 units in its own.
    const float s = 1820.0f / 1920.0f;
    ExpectRect("Canvas/Whole", {0, 0, 540, 910});
    ExpectRect("Canvas/Whole/Top", {270 - 25 * s, 0, 270 + 25 * s, 50 * s});
}

} // namespace
