/*
 * Feeds pointer and key input to canvases loaded from JSON and checks which bound methods the UI
 * calls, and in what order. The bindings name an object, a component type and a method; they lead
 * to a probe that appends one string per call, and the tests compare the whole list, so an extra
 * call fails as surely as a lacking one. Input is fed first and takes effect in the StepFrame that
 * follows. The fixture loads one shared layout afresh for each test, while the binding test builds
 * a small scene per case.
 */
#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Reflection.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

namespace {

/// Receives the UI's calls and writes them down.
class UiProbe : public Component {
public:
    // Calls stay in the order they came; tests clear the list between steps so that a comparison
    // sees only the calls of its own step.
    std::vector<std::string> calls;
    // A handler's parameter has to fit what the control sends. The play area passes true on press
    // and false on release, a button passes the binding's "argument" string, and a toggle passes
    // its new state. A bool sent to onButton is reported in the log and not called.
    void onClick(bool pressed) { calls.push_back(pressed ? "play:down" : "play:up"); }
    void onButton(std::string name) { calls.push_back("button:" + name); }
    void onToggle(bool on) { calls.push_back(on ? "toggle:on" : "toggle:off"); }
    // The strings given here are the method names the scene's bindings look up, so renaming one
    // means changing the JSON too.
    static void Reflect(TypeBuilder<UiProbe>& t) {
        t.Method("onClick", &UiProbe::onClick)
            .Method("onButton", &UiProbe::onButton)
            .Method("onToggle", &UiProbe::onToggle);
    }
};
// Registration lets the scene loader create the component from "type": "UiProbe" and lets bindings
// find it by that name.
REGISTER_TYPE(UiProbe);

// 1080 x 1920 canvas units on a 1080 x 1920 screen: canvas (x, y) is pixel (540 + x, 960 - y).
// Drawn back to front: the play area, then the buttons above it.
const char* kScene = R"({"objects": [
  {"name": "Events", "components": [{"type": "EventSystem"}]},
  {"name": "Probe", "components": [{"type": "UiProbe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"},
      {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}],
   "children": [
    {"name": "Play", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image", "color": [1, 1, 1, 0]},
      {"type": "PlayArea", "onPress": {"target": "Probe", "component": "UiProbe", "method": "onClick"}}]},
    {"name": "Front", "components": [
      {"type": "RectTransform", "sizeDelta": [400, 200]},
      {"type": "Image"},
      {"type": "Button", "onClick": {"target": "Probe", "component": "UiProbe", "method": "onButton", "argument": "Front"}}],
     "children": [
      {"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [300, 100]}, {"type": "Image", "color": "#202020"}]}]},
    {"name": "Hidden", "active": false, "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [400, 200]},
      {"type": "Image"},
      {"type": "Button", "onClick": {"target": "Probe", "component": "UiProbe", "method": "onButton", "argument": "Hidden"}}]},
    {"name": "Under", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -500], "sizeDelta": [400, 200]},
      {"type": "Image"},
      {"type": "Button", "onClick": {"target": "Probe", "component": "UiProbe", "method": "onButton", "argument": "Under"}}]},
    {"name": "Glass", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -500], "sizeDelta": [600, 300]},
      {"type": "Image", "raycastTarget": false}]},
    {"name": "Locked", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [400, 100]},
      {"type": "Image"},
      {"type": "Button", "interactable": false,
       "onClick": {"target": "Probe", "component": "UiProbe", "method": "onButton", "argument": "Locked"}}]},
    {"name": "Popping", "scale": [0, 0, 1], "components": [
      {"type": "RectTransform", "anchoredPosition": [-300, 500], "sizeDelta": [160, 100]},
      {"type": "Image"},
      {"type": "Button", "shortcut": "Space",
       "onClick": {"target": "Probe", "component": "UiProbe", "method": "onButton", "argument": "Popping"}}]},
    {"name": "Faded", "components": [
      {"type": "RectTransform", "anchoredPosition": [300, 500], "sizeDelta": [160, 100]},
      {"type": "CanvasGroup", "alpha": 0},
      {"type": "Image"},
      {"type": "Button", "onClick": {"target": "Probe", "component": "UiProbe", "method": "onButton", "argument": "Faded"}}]},
    {"name": "Switch", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 700], "sizeDelta": [200, 100]},
      {"type": "Image"},
      {"type": "Toggle", "isOn": false,
       "onValueChanged": {"target": "Probe", "component": "UiProbe", "method": "onToggle"}}]}
  ]}
]})";

class UIEvents : public ::testing::Test {
protected:
    // Input, screen size and the multi-touch switch are static state shared between tests, so they
    // are set before the scene loads. The frame at the end lets the scene run once before a test
    // feeds its first input. If an ASSERT fails here, GoogleTest skips the test body, so a test
    // can use probe without checking it for null.
    void SetUp() override {
        Input::Reset();
        Application::SetMultiTouchEnabled(true);
        Screen::Set(1080, 1920, 160);
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadSceneText("ui.json", kScene, runner.GetScene(), error)) << error;
        probe = runner.GetScene().FindObjectOfType<UiProbe>();
        ASSERT_NE(probe, nullptr);
        runner.StepFrame();
    }
    // Drops a pointer or key that a test left down, so that it does not reach the next test.
    void TearDown() override { Input::Reset(); }

    /// A press at one pixel and a release at another, a frame each.
    void Tap(Vec2 down, Vec2 up) {
        // Press and release go into separate frames, so the UI handles the press before it sees
        // the release.
        Input::FeedPointer(PointerAction::Down, down.x, down.y);
        runner.StepFrame();
        Input::FeedPointer(PointerAction::Up, up.x, up.y);
        runner.StepFrame();
    }

    SceneRunner runner;
    // Belongs to the runner's scene; the fixture only borrows it.
    UiProbe* probe = nullptr;
};

struct TapCase {
    const char* name;
    Vec2 down, up; ///< pixels
    // An empty list means that nothing may be called, not even the play area behind.
    std::vector<std::string> calls;
};

TEST_F(UIEvents, PressGoesToTopmostEnabledHitTarget) {
    // Pixels follow from the canvas positions. Front spans x 340 to 740 and its label 390 to 690,
    // so x = 720 hits the button itself and x = 540 hits the label. Under is centred at canvas (0,
    // -500), which is pixel (540, 1460), and also ends at x = 740, while the glass over it reaches
    // 840; x = 800 is therefore on the glass alone and falls through to the play area.
    const TapCase cases[] = {
        {"empty screen reaches the play area", {100, 100}, {300, 120}, {"play:down", "play:up"}},
        {"button above the play area", {720, 960}, {700, 970}, {"button:Front"}},
        {"a child graphic hands the press to its button", {540, 960}, {540, 960}, {"button:Front"}},
        {"release off the button is no click", {540, 960}, {100, 100}, {}},
        {"inactive button takes nothing", {540, 460}, {540, 460}, {"play:down", "play:up"}},
        {"non-raycast graphic lets the press through", {540, 1460}, {540, 1460}, {"button:Under"}},
        {"outside the button, inside the glass only", {800, 1460}, {800, 1460}, {"play:down", "play:up"}},
        {"non-interactable button blocks but does nothing", {540, 660}, {540, 660}, {}},
        {"toggle flips and reports", {540, 260}, {540, 260}, {"toggle:on"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene, so the list is emptied before each. State does carry over:
        // the toggle stays on after its case, and another tap on it would report "toggle:off".
        probe->calls.clear();
        Tap(c.down, c.up);
        EXPECT_EQ(probe->calls, c.calls);
    }
}

TEST_F(UIEvents, PlayAreaReleaseComesWhereverThePointerIsLifted) {
    // The release goes to the element that took the press, even over a button.
    Input::FeedPointer(PointerAction::Down, 100, 100);
    runner.StepFrame();
    // The press is reported in its own frame, without waiting for the release.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"play:down"}));
    // The pointer slides onto Front before it is lifted. Front never took the press, so no
    // "button:Front" may appear.
    Input::FeedPointer(PointerAction::Move, 540, 960);
    runner.StepFrame();
    Input::FeedPointer(PointerAction::Up, 540, 960);
    runner.StepFrame();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"play:down", "play:up"}));
}

TEST_F(UIEvents, SelectionFollowsPressesAndCanBeCleared) {
    EventSystem* events = EventSystem::Current();
    ASSERT_NE(events, nullptr);
    SceneObject* front = runner.GetScene().Find("Canvas/Front");
    Tap({540, 960}, {540, 960});
    EXPECT_EQ(events->CurrentSelectedGameObject(), front);
    EXPECT_TRUE(front->GetComponent<Button>()->IsSelected());
    // Clearing from code needs no input and no frame; the selection is gone at once.
    events->SetSelectedGameObject(nullptr);
    EXPECT_EQ(events->CurrentSelectedGameObject(), nullptr);
    // A press on the play area clears a selection too.
    Tap({540, 960}, {540, 960});
    // Front was selected again by the tap before, so the null that follows comes from this press
    // and not from the earlier clearing.
    Tap({100, 100}, {100, 100});
    EXPECT_EQ(events->CurrentSelectedGameObject(), nullptr);
}

TEST_F(UIEvents, StateChangesFromCodeFollowTheSameRules) {
    Scene& scene = runner.GetScene();
    auto* toggle = scene.Find("Canvas/Switch")->GetComponent<Toggle>();
    // The toggle starts off. This turns it on silently, the next call finds it already on, and
    // only the last one changes it with a report, so a single entry is left.
    toggle->SetIsOnWithoutNotify(true);
    toggle->SetIsOn(true); // no change, no call
    toggle->SetIsOn(false);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"toggle:off"}));

    // Switching interactable on from code makes the locked button work.
    probe->calls.clear();
    scene.Find("Canvas/Locked")->GetComponent<Button>()->SetInteractable(true);
    Tap({540, 660}, {540, 660});
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"button:Locked"}));

    // A non-interactable toggle stays as it is.
    probe->calls.clear();
    toggle->SetInteractable(false);
    // The toggle is off by now, so a tap that got through would turn it on and add a call. The
    // empty list also shows that the press does not fall through to the play area.
    Tap({540, 260}, {540, 260});
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_TRUE(probe->calls.empty());
}

// A button that is there but cannot be seen yet (scaled to nothing before it pops in, or faded
// out) takes no press and no key; one that appears under a finger already down takes no click.
TEST_F(UIEvents, OnlyAButtonThatCanBeSeenTakesAPress) {
    Scene& scene = runner.GetScene();
    Transform& popping = scene.Find("Canvas/Popping")->GetTransform();
    CanvasGroup& faded = *scene.Find("Canvas/Faded")->GetComponent<CanvasGroup>();
    // Popping is at canvas (-300, 500), which is pixel (540 - 300, 960 - 500) = (240, 460); Faded
    // is at (300, 500), which is (840, 460).
    const Vec2 atPopping(240, 460), atFaded(840, 460);
    using Calls = std::vector<std::string>;

    Tap(atPopping, atPopping);
    Tap(atFaded, atFaded);
    Input::FeedKey(KeyCode::Space);
    runner.StepFrame();
    // Both taps pass through to the play area and give two calls each. Space, the shortcut of
    // Popping, adds none while its scale is zero.
    EXPECT_EQ(probe->calls, (Calls{"play:down", "play:up", "play:down", "play:up"}));

    probe->calls.clear();
    Input::FeedPointer(PointerAction::Down, atPopping.x, atPopping.y);
    runner.StepFrame();
    popping.SetLocalScale(Vec3(1));
    faded.SetAlpha(1);
    // This frame shows both buttons while the pointer is still down, so the release lands on a
    // visible button that never had the press.
    runner.StepFrame();
    Input::FeedPointer(PointerAction::Up, atPopping.x, atPopping.y);
    runner.StepFrame();
    EXPECT_EQ(probe->calls, (Calls{"play:down", "play:up"})) << "the press began before it appeared";

    probe->calls.clear();
    Tap(atPopping, atPopping);
    Tap(atFaded, atFaded);
    Input::FeedKey(KeyCode::Space);
    runner.StepFrame();
    // Two taps and then the key, in that order: the last entry is Popping again, this time through
    // its Space shortcut.
    EXPECT_EQ(probe->calls, (Calls{"button:Popping", "button:Faded", "button:Popping"}));
}

TEST(UIBindings, BrokenBindingsAreReportedNotCalled) {
    // The binding is pasted into the scene as the play area's onPress, and logged is a piece of
    // the message expected for it.
    struct Case {
        const char* name;
        const char* binding;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown method", R"({"target": "Probe", "component": "UiProbe", "method": "nope"})",
         "no method 'nope'"},
        {"unknown component type", R"({"target": "Probe", "component": "Nothing", "method": "onClick"})",
         "unknown component type 'Nothing'"},
        {"object without the component",
         R"({"target": "Canvas", "component": "UiProbe", "method": "onClick"})", "'Canvas' has no UiProbe"},
        {"wrong argument kind", R"({"target": "Probe", "component": "UiProbe", "method": "onButton"})",
         "takes a string, was given a bool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        Screen::Set(1080, 1920, 160);
        SceneRunner runner;
        std::string scene =
            std::string(R"({"objects": [{"name": "Events", "components": [{"type": "EventSystem"}]},
          {"name": "Probe", "components": [{"type": "UiProbe"}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"type": "Image"}, {"type": "PlayArea", "onPress": )") +
            c.binding + "}]}]}]}";
        // Capture starts before the scene loads, so a message counts whether it is logged during
        // loading or at the press.
        LogCapture log;
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadSceneText("bind.json", scene, runner.GetScene(), error)) << error;
        runner.StepFrame();
        // The play area is stretched over the whole canvas, so a press near the corner is enough
        // to fire its binding. It sends a bool, which is what the last case relies on.
        Input::FeedPointer(PointerAction::Down, 10, 10);
        runner.StepFrame();
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_TRUE(runner.GetScene().FindObjectOfType<UiProbe>()->calls.empty());
        // No release was fed, so the pointer is still down and must be cleared before the next
        // case.
        Input::Reset();
    }
}

} // namespace
