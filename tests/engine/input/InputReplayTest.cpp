/*
 * Runs pointer input through whole headless frames and compares the outcome as text, one string
 * per frame. Session loads the scene in kScene, lets an optional callback feed events ahead of
 * each frame, and returns the lines ReplayProbe gathered, so two runs behaved alike when their
 * vectors are equal. Input is static state shared by the tests: the fixture resets it before and
 * after each one, and a test with several runs resets it between them. A replay or recording is
 * started before its Session, and a recording is stopped before its file is read.
 */
#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Reflection.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

/// Writes down, every frame, what the game sees of the pointer and what the play area passed on.
class ReplayProbe : public Component {
public:
    std::vector<std::string> frames;
    // Text of the callbacks since the last LateUpdate, waiting to be joined to the line of the
    // current frame.
    std::string pending;
    void onClick(bool pressed) { pending += pressed ? " click:down" : " click:up"; }
    void onCancel() { pending += " click:cancel"; }
    // The play area's callbacks come earlier in the frame than this, so a click ends up in the
    // line of the frame that caused it, as in "29 pressed down 100,200 click:down". The optional
    // words bring their own leading space, so an absent one leaves no gap.
    void LateUpdate() override {
        std::ostringstream line;
        Vec2 p = Input::PointerPosition();
        line << Time::FrameCount() << (Input::IsPointerPressed() ? " pressed" : " free")
             << (Input::GetPointerDown() ? " down" : "") << (Input::GetPointerUp() ? " up" : "")
             << (Input::GetPointerCancelled() ? " cancel" : "") << " " << p.x << "," << p.y << pending;
        frames.push_back(line.str());
        // Without this a click would show again in the lines of later frames.
        pending.clear();
    }
    static void Reflect(TypeBuilder<ReplayProbe>& t) {
        // The scene text names these two methods as the targets of onPress and onCancel, so the
        // names here must match the ones there.
        t.Method("onClick", &ReplayProbe::onClick).Method("onCancel", &ReplayProbe::onCancel);
    }
};
REGISTER_TYPE(ReplayProbe);

// The play area's anchors run from 0 to 1 with no size of its own, so it fills the canvas and a
// press at any position the tests use lands on it. Its callbacks find the probe by object,
// component and method name.
const char* kScene = R"({"objects": [
  {"name": "Events", "components": [{"type": "EventSystem"}]},
  {"name": "Probe", "components": [{"type": "ReplayProbe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image", "color": [0, 0, 0, 0]},
      {"type": "PlayArea", "onPress": {"target": "Probe", "component": "ReplayProbe", "method": "onClick"},
       "onCancel": {"target": "Probe", "component": "ReplayProbe", "method": "onCancel"}}]}]}
]})";

/// One headless session: a fresh scene at the fixed frame time, fed by `feed` before each frame.
std::vector<std::string> Session(int frames, const std::function<void(int frame)>& feed = {}) {
    Screen::Set(540, 960, 160);
    SceneRunner runner;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns one.
    EXPECT_TRUE(SceneLoader::LoadSceneText("replay.json", kScene, runner.GetScene(), error)) << error;
    for (int f = 0; f < frames; ++f) {
        // An empty function tests false, so a session without a feed, such as a replay, gets its
        // input from the script alone.
        if (feed) feed(f);
        runner.StepFrame();
    }
    // The lines are copied out here, because the probe dies with the runner at the end of this
    // function.
    return runner.GetScene().FindObjectOfType<ReplayProbe>()->frames;
}

// Matches a whole line, frame number and trailing click included, so an unexpected extra word in
// that frame makes it fail too.
bool Has(const std::vector<std::string>& frames, const std::string& line) {
    return std::find(frames.begin(), frames.end(), line) != frames.end();
}

class InputScripts : public ::testing::Test {
protected:
    // The scripts are written for a single pointer, so multi-touch is off unless a test turns it
    // on. TearDown sets it on again rather than restoring a saved value.
    void SetUp() override {
        Input::Reset();
        Application::SetMultiTouchEnabled(false);
    }
    void TearDown() override {
        Input::Reset();
        Application::SetMultiTouchEnabled(true);
    }
    std::string PathOf(const std::string& name) { return (dir.Path() / name).string(); }
    TempDir dir;
};

TEST_F(InputScripts, ReplayingAScriptTwiceGivesTheSameFrames) {
    // A line holds time in seconds, action, x and y; comment lines and blank ones are skipped.
    dir.Write("drag.txt", "# a drag across the screen\n"
                          "0.5 down 100 200\n"
                          "\n"
                          "0.6 move 150 210\n"
                          "0.6 move 180 220\n"
                          "1.0 up 180 220\n"
                          "1.0 down 300 300\n"
                          "1.0 up 300 300\n");
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        // Puts the pointer back to 0,0, so the second run starts from the same state as the first.
        Input::Reset();
        std::string error;
        ASSERT_TRUE(Input::StartReplay(PathOf("drag.txt"), error)) << error;
        // The last event is played in frame 61, so 70 frames are enough for the replay to have
        // ended by itself.
        runs.push_back(Session(70));
        EXPECT_FALSE(Input::IsReplaying());
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Frame n runs at game time (n + 1) / 60: the press lands at 0.5 s, the two moves of 0.6 s
    // in one frame, and the three events of 1.0 s over three frames, one press or release each.
    const auto& f = runs[0];
    // Frame 28 runs at 29 / 60 = 0.483 s, just before the press is due.
    EXPECT_EQ(f[28], "28 free 0,0");
    EXPECT_EQ(f[29], "29 pressed down 100,200 click:down");
    // Only the second position of 0.6 s is seen, as moves due in one frame collapse into the last.
    EXPECT_EQ(f[35], "35 pressed 180,220");
    EXPECT_EQ(f[59], "59 free up 180,220 click:up");
    EXPECT_EQ(f[60], "60 pressed down 300,300 click:down");
    EXPECT_EQ(f[61], "61 free up 300,300 click:up");
}

TEST_F(InputScripts, ARecordedSessionReplaysExactly) {
    std::string error;
    ASSERT_TRUE(Input::StartRecording(PathOf("session.txt"), error)) << error;
    auto player = [](int frame) {
        if (frame == 10) Input::FeedPointer(PointerAction::Down, 50, 60, 7);
        // The positions go from 85.75 to 111.75 in steps of 3.25. Quarters survive the two
        // decimals a recording is written with, so the replay can match them exactly.
        if (frame > 10 && frame < 20) Input::FeedPointer(PointerAction::Move, 50.0f + frame * 3.25f, 60, 7);
        if (frame == 12) Input::FeedPointer(PointerAction::Down, 400, 400, 8); // a second finger: ignored
        if (frame == 20) Input::FeedPointer(PointerAction::Up, 120, 61, 7);
        // Both events arrive before frame 30, yet the release is only seen in frame 31: a frame
        // takes one press or release, so a short tap is not lost.
        if (frame == 30) { // a quick tap between two frames
            Input::FeedPointer(PointerAction::Down, 10, 20, 9);
            Input::FeedPointer(PointerAction::Up, 10, 20, 9);
        }
    };
    std::vector<std::string> live = Session(40, player);
    Input::StopRecording();
    EXPECT_TRUE(Has(live, "10 pressed down 50,60 click:down"));
    EXPECT_TRUE(Has(live, "20 free up 120,61 click:up"));
    EXPECT_TRUE(Has(live, "30 pressed down 10,20 click:down"));
    EXPECT_TRUE(Has(live, "31 free up 10,20 click:up"));
    // 400 occurs only in the position of the second finger, so finding it in a line would mean
    // that finger had moved the pointer.
    for (const auto& line : live)
        EXPECT_EQ(line.find("400"), std::string::npos) << line;

    Input::Reset();
    ASSERT_TRUE(Input::StartReplay(PathOf("session.txt"), error)) << error;
    // While the script plays, the window's own pointer is not listened to.
    std::vector<std::string> replayed = Session(40, [](int frame) {
        if (frame == 5) Input::FeedPointer(PointerAction::Down, 1, 1);
    });
    EXPECT_EQ(replayed, live);
}

TEST_F(InputScripts, BrokenScriptsAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"missing position", "0.1 down 5\n", "bad.txt:1: expected"},
        {"unknown action", "# header\n0.1 press 5 5\n", "bad.txt:2: unknown action 'press'"},
        {"extra word", "0.1 down 5 5 5\n", "bad.txt:1: expected"},
        {"time goes back", "0.5 down 1 1\n0.4 up 1 1\n", "bad.txt:2: time goes back"},
        {"not a number", "0.1 down nan 5\n", "bad.txt:1:"},
        {"negative time", "-1 down 5 5\n", "bad.txt:1: time and position must be finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("bad.txt", c.text);
        std::string error;
        EXPECT_FALSE(Input::StartReplay(PathOf("bad.txt"), error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refused script must not leave a replay running, not even for the good lines ahead of
        // the fault.
        EXPECT_FALSE(Input::IsReplaying());
    }
    std::string error;
    EXPECT_FALSE(Input::StartReplay(PathOf("missing.txt"), error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    // Recording does not create missing folders; the failure is reported at the start.
    EXPECT_FALSE(Input::StartRecording((dir.Path() / "no/such/dir/rec.txt").string(), error));
}

// Editors may save a script with a UTF-8 byte-order mark: it replays as the same script without.
TEST_F(InputScripts, AByteOrderMarkBeforeTheFirstLineIsNoFault) {
    const std::string script = "0.1 down 5 5\n0.2 up 5 5\n";
    dir.Write("plain.txt", script);
    dir.Write("marked.txt", "\xEF\xBB\xBF" + script);
    std::string error;
    ASSERT_TRUE(Input::StartReplay(PathOf("plain.txt"), error)) << error;
    // 0.1 s is frame 5, since (5 + 1) / 60 = 0.1, and 0.2 s is frame 11, so 20 frames cover the
    // whole script.
    const std::vector<std::string> plain = Session(20);
    Input::Reset();
    ASSERT_TRUE(Input::StartReplay(PathOf("marked.txt"), error)) << error;
    EXPECT_EQ(Session(20), plain);
    // Rules out that the two sessions are equal merely because neither played anything.
    EXPECT_TRUE(Has(plain, "5 pressed down 5,5 click:down"));
    // Only at the very start: the mark anywhere else is still no number.
    dir.Write("inside.txt", "0.1 down 5 5\n\xEF\xBB\xBF"
                            "0.2 up 5 5\n");
    // The mark above ends its own string literal, because a hex escape would otherwise swallow the
    // digit 0 that follows. The script is refused at the start, although its first line is good.
    EXPECT_FALSE(Input::StartReplay(PathOf("inside.txt"), error));
    EXPECT_NE(error.find("inside.txt:2:"), std::string::npos) << error;
}

TEST_F(InputScripts, MultiTouchSwitchDecidesWhichFingersCount) {
    struct Case {
        bool multiTouch;
        std::vector<std::string> states; ///< pressed and position after each frame
    };
    // With the switch off the second finger changes nothing. With it on, the newer finger takes
    // over the pointer; when it lifts, the first still holds the press, and the position stays at
    // 500,500 until that first finger moves.
    const Case cases[] = {
        {false, {"pressed 10,10", "pressed 10,10", "pressed 20,20", "free 20,20"}},
        {true, {"pressed 500,500", "pressed 500,500", "pressed 20,20", "free 20,20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiTouch ? "multi-touch on" : "multi-touch off");
        Input::Reset();
        Application::SetMultiTouchEnabled(c.multiTouch);
        SceneRunner runner;
        std::vector<std::string> states;
        // Steps one frame and notes the pointer straight from Input; no scene is loaded, as no
        // play area is needed here.
        auto frame = [&] {
            runner.StepFrame();
            Vec2 p = Input::PointerPosition();
            std::ostringstream s;
            s << (Input::IsPointerPressed() ? "pressed " : "free ") << p.x << "," << p.y;
            states.push_back(s.str());
        };
        Input::FeedPointer(PointerAction::Down, 10, 10, 1);
        Input::FeedPointer(PointerAction::Down, 500, 500, 2);
        frame();
        Input::FeedPointer(PointerAction::Up, 500, 500, 2);
        frame();
        Input::FeedPointer(PointerAction::Move, 20, 20, 1);
        frame();
        Input::FeedPointer(PointerAction::Up, 20, 20, 1);
        frame();
        EXPECT_EQ(states, c.states);
    }
}

// A touch the system takes (a gesture, a call) or a pointer lost with the page ends the press
// with no release: the play area hears a cancel, never the release that would launch a shot, and
// a later release of that finger counts for nothing.
TEST_F(InputScripts, ACancelledPressEndsWithoutARelease) {
    struct Case {
        const char* name;
        std::function<void(int frame)> feed;
        std::vector<std::string> expect; ///< the second and third frames
    };
    // A cancel with a position moves the pointer there (120,200), while CancelPointer has none and
    // leaves it at 100,200. In both cases the late release neither counts nor moves the pointer. A
    // cancel from a finger that isn't the pressing one is ignored, and so is one with nothing
    // held.
    const Case cases[] = {
        {"the touch is cancelled",
         [](int f) {
             if (f == 0) Input::FeedPointer(PointerAction::Down, 100, 200, 7);
             if (f == 1) Input::FeedPointer(PointerAction::Cancel, 120, 200, 7);
             if (f == 2) Input::FeedPointer(PointerAction::Up, 120, 200, 7);
         },
         {"1 free cancel 120,200 click:cancel", "2 free 120,200"}},
        {"the pointer is lost",
         [](int f) {
             if (f == 0) Input::FeedPointer(PointerAction::Down, 100, 200, 7);
             if (f == 1) Input::CancelPointer();
             if (f == 2) Input::FeedPointer(PointerAction::Up, 130, 200, 7);
         },
         {"1 free cancel 100,200 click:cancel", "2 free 100,200"}},
        {"another finger's cancel",
         [](int f) {
             if (f == 0) Input::FeedPointer(PointerAction::Down, 100, 200, 7);
             if (f == 1) Input::FeedPointer(PointerAction::Cancel, 300, 300, 8);
             if (f == 2) Input::FeedPointer(PointerAction::Up, 110, 200, 7);
         },
         {"1 pressed 100,200", "2 free up 110,200 click:up"}},
        {"nothing held",
         [](int f) {
             if (f == 1) Input::CancelPointer();
         },
         {"1 free 0,0", "2 free 0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        auto frames = Session(3, c.feed);
        // Must hold before the next line, which steps past the first frame; that frame is left out
        // of the comparison.
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(frames.begin() + 1, frames.end()), c.expect);
    }
}

// A recorded cancel replays as one.
TEST_F(InputScripts, ACancelIsRecordedAndReplayed) {
    std::string error;
    ASSERT_TRUE(Input::StartRecording(PathOf("rec.txt"), error)) << error;
    auto live = Session(3, [](int f) {
        if (f == 0) Input::FeedPointer(PointerAction::Down, 50, 60, 3);
        if (f == 1) Input::FeedPointer(PointerAction::Cancel, 70, 60, 3);
    });
    Input::StopRecording();
    std::ifstream in(PathOf("rec.txt"));
    std::stringstream text;
    text << in.rdbuf();
    // Positions are written with two decimals, whatever the value fed.
    EXPECT_NE(text.str().find(" cancel 70.00 60.00"), std::string::npos) << text.str();
    Input::Reset();
    ASSERT_TRUE(Input::StartReplay(PathOf("rec.txt"), error)) << error;
    EXPECT_EQ(Session(3), live);
}

} // namespace
