/*
 * Checks that keys click the buttons bound to them and that key events can be replayed from a
 * script and recorded to one. The first test loads two overlapping windows, feeds a key, steps
 * frames and reads from a probe which button was clicked. The second takes its input from a script
 * file while recording to another file, then compares the events seen frame by frame and the
 * recorded text.
 */
#include "TestSupport.h"
#include "engine/core/Reflection.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

class KeyProbe : public Component {
public:
    std::vector<std::string> calls;
    // The name is the "argument" of the button's binding, which is what tells the two Ok buttons
    // apart.
    void onButton(std::string name) { calls.push_back(name); }
    static void Reflect(TypeBuilder<KeyProbe>& t) { t.Method("onButton", &KeyProbe::onButton); }
};
// The scene text refers to the probe by this type name, both as a component and in the bindings.
REGISTER_TYPE(KeyProbe);

// Two windows with a Return button each, the second drawn over the first; the first also has an
// Escape button.
const char* kScene = R"({"objects": [
  {"name": "Events", "components": [{"type": "EventSystem"}]},
  {"name": "Probe", "components": [{"type": "KeyProbe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "children": [
      {"name": "Ok", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"},
        {"type": "Button", "shortcut": "Return",
         "onClick": {"target": "Probe", "component": "KeyProbe", "method": "onButton", "argument": "back ok"}}]},
      {"name": "Close", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"},
        {"type": "Button", "shortcut": "Escape",
         "onClick": {"target": "Probe", "component": "KeyProbe", "method": "onButton", "argument": "back close"}}]}]},
    {"name": "Front", "children": [
      {"name": "Ok", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"},
        {"type": "Button", "shortcut": "Return",
         "onClick": {"target": "Probe", "component": "KeyProbe", "method": "onButton", "argument": "front ok"}}]}]}
  ]}
]})";

TEST(UIKeys, AKeyClicksTheTopmostShownInteractableControlBoundToIt) {
    Input::Reset();
    SceneRunner runner;
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("keys.json", kScene, runner.GetScene(), error)) << error;
    Scene& scene = runner.GetScene();
    KeyProbe& probe = *scene.FindObjectOfType<KeyProbe>();
    // Returns a copy of the calls one key caused. The list is cleared first, and because a second
    // frame runs, a key counted twice would show up as a second entry.
    auto press = [&](KeyCode key) {
        probe.calls.clear();
        Input::FeedKey(key);
        runner.StepFrame();
        runner.StepFrame(); // a key counts in one frame only
        return probe.calls;
    };
    using Calls = std::vector<std::string>;
    runner.StepFrame();
    EXPECT_EQ(press(KeyCode::Return), Calls{"front ok"});
    // The front window has no Escape button, so the key goes to the one behind, although the front
    // window is drawn over it.
    EXPECT_EQ(press(KeyCode::Escape), Calls{"back close"});
    EXPECT_EQ(press(KeyCode::Space), Calls{}) << "no control is bound to it";
    // A locked button does not hold the key back: Return passes on to the next shown button bound
    // to it, the one in the back window.
    scene.Find("Canvas/Front/Ok")->GetComponent<Button>()->SetInteractable(false);
    EXPECT_EQ(press(KeyCode::Return), Calls{"back ok"});
    // Hiding the window hides the Ok button inside it, and the front one is still locked, so no
    // button is left to take Return.
    scene.Find("Canvas/Back")->SetActive(false);
    EXPECT_EQ(press(KeyCode::Return), Calls{}) << "hidden and locked controls take no keys";
    Input::Reset();
}

TEST(UIKeys, ScriptsReplayAndRecordKeys) {
    Input::Reset();
    TempDir dir;
    // A script line is a time in seconds followed by an action. The twelve frames stepped below
    // have to reach past 0.15 s for the last key to arrive.
    dir.Write("keys.txt", "0.05 key return\n0.10 down 5 5\n0.15 key escape\n");
    dir.Write("bad.txt", "0.05 key f1\n");
    std::string error;
    EXPECT_FALSE(Input::StartReplay((dir.Path() / "bad.txt").string(), error));
    // The error gives file, line number and the unknown word, so a bad script can be mended from
    // the message alone.
    EXPECT_NE(error.find("bad.txt:1: unknown key 'f1'"), std::string::npos) << error;

    ASSERT_TRUE(Input::StartReplay((dir.Path() / "keys.txt").string(), error)) << error;
    // Recording starts before the first frame and runs alongside the replay, so the replayed keys
    // are written out as well.
    ASSERT_TRUE(Input::StartRecording((dir.Path() / "out.txt").string(), error)) << error;
    SceneRunner runner;
    std::vector<std::string> seen;
    for (int frame = 0; frame < 12; ++frame) {
        runner.StepFrame();
        // GetKeyDown has to hold for a single frame per event; a key reported in two frames would
        // be listed twice and fail the comparison.
        if (Input::GetKeyDown(KeyCode::Return)) seen.push_back("return");
        if (Input::GetKeyDown(KeyCode::Escape)) seen.push_back("escape");
        if (Input::GetPointerDown()) seen.push_back("down");
    }
    // Stops the recording before the file is read back.
    Input::StopRecording();
    EXPECT_EQ(seen, (std::vector<std::string>{"return", "down", "escape"}));
    std::ifstream in(dir.Path() / "out.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The match begins at the space after the time, so the recorded times themselves are not
    // compared.
    EXPECT_NE(text.find(" key return\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" key escape\n"), std::string::npos) << text;
    Input::Reset();
}

} // namespace
