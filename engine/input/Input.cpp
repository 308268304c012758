/*
 * Turns pointer and key events from the window, or from a replayed script, into state that holds
 * for one frame. The Feed methods only queue; BeginFrame takes events from the queue or the script
 * through one shared step, so live and replayed input obey the same rules and both can be
 * recorded. It has to run before the frame's state is read. Presses and releases are spread over
 * frames, at most one in each, so a tap that begins and ends between two frames is still seen.
 */
#include "engine/input/Input.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/FileReader.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace {

struct PointerEvent {
    PointerAction action;
    float x;
    float y;
    double time;                 ///< game seconds; replayed events only
    KeyCode key = KeyCode::None; ///< set: a key press, not a pointer event
};

// One bit for each key in s_keysThisFrame, so the value of a KeyCode must stay below the bit width
// of unsigned.
constexpr unsigned KeyBit(KeyCode k) {
    return 1u << static_cast<unsigned>(k);
}

const struct {
    KeyCode key;
    const char* name;
} kKeyNames[] = {{KeyCode::Return, "return"},
                 {KeyCode::Escape, "escape"},
                 {KeyCode::Space, "space"},
                 {KeyCode::Backspace, "backspace"}};

// A replayed event whose time has been reached within this much still counts: script times are
// written with six decimals.
constexpr double kTimeTolerance = 1e-5;

struct InputState {
    std::vector<PointerEvent> fed; ///< from the window since the last frame, oldest first
    // Events before this index are already applied. The rest wait for a later frame, and the list
    // is cleared only once all are used.
    size_t fedNext = 0;
    std::vector<PointerEvent> script;
    size_t scriptNext = 0;
    bool replaying = false;
    std::FILE* record = nullptr;
    std::string recordPath;
    int64_t ownerFinger = -1; ///< with multi-touch off: the finger that drives the pointer
    int fingersDown = 0;      ///< with multi-touch on
    // No real frame has this number, so the first BeginFrame runs even at frame 0.
    uint64_t lastFrame = UINT64_MAX;
};

InputState& State() {
    static InputState s;
    return s;
}

// These words go into recordings and must stay the ones ParseAction accepts, or a recording could
// not be replayed.
const char* ActionName(PointerAction a) {
    switch (a) {
    case PointerAction::Down:
        return "down";
    case PointerAction::Move:
        return "move";
    case PointerAction::Up:
        return "up";
    case PointerAction::Cancel:
        return "cancel";
    }
    return "move";
}

bool ParseAction(const std::string& word, PointerAction& out) {
    if (word == "down")
        out = PointerAction::Down;
    else if (word == "move")
        out = PointerAction::Move;
    else if (word == "up")
        out = PointerAction::Up;
    else if (word == "cancel")
        out = PointerAction::Cancel;
    else
        return false;
    return true;
}

bool IsEdge(PointerAction a) {
    return a != PointerAction::Move;
}

} // namespace

void Input::FeedPointer(PointerAction action, float x, float y, int64_t finger) {
    InputState& s = State();
    if (s.replaying) return; // the script drives the pointer
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!Application::MultiTouchEnabled()) {
        if (action == PointerAction::Down) {
            // An owner of -1 means the pointer is free, so this test relies on finger ids not
            // being negative.
            if (s.ownerFinger >= 0) return; // a second finger while the first is down
            s.ownerFinger = finger;
        } else {
            if (finger != s.ownerFinger) return;
            if (action == PointerAction::Up || action == PointerAction::Cancel) s.ownerFinger = -1;
        }
    } else {
        // Every finger counts: the pointer is pressed while any is down, and follows the latest.
        if (action == PointerAction::Down) {
            // Fingers A and B go down, then A and B lift: the queue gets down, move, move, up.
            // Only the first press and the last release change the pressed state.
            if (s.fingersDown++ > 0) action = PointerAction::Move;
        } else if (action == PointerAction::Up || action == PointerAction::Cancel) {
            // A release may come for a finger no longer counted, as after CancelPointer; it must
            // not take the count below zero.
            if (s.fingersDown == 0) return;
            if (--s.fingersDown > 0) action = PointerAction::Move;
        }
    }
    s.fed.push_back({action, x, y, 0});
}

// Forgets the fingers at once, so their later moves (multi-touch off) and releases are ignored.
// The cancel itself goes through the queue like a release, and BeginFrame drops it if nothing is
// pressed by then.
void Input::CancelPointer() {
    InputState& s = State();
    if (s.replaying) return;
    s.ownerFinger = -1;
    s.fingersDown = 0;
    const Vec2 at = s.fed.empty() ? s_position : Vec2(s.fed.back().x, s.fed.back().y);
    s.fed.push_back({PointerAction::Cancel, at.x, at.y, 0});
}

void Input::FeedKey(KeyCode key) {
    InputState& s = State();
    if (s.replaying || key == KeyCode::None) return;
    // Keys share the pointer's queue to keep their order: a key fed after a release that must wait
    // for the next frame waits with it.
    s.fed.push_back({PointerAction::Move, 0, 0, 0, key});
}

bool Input::GetKeyDown(KeyCode key) {
    // Blocking is tested when the key is asked for, not when it is stored, so a change takes
    // effect within the same frame.
    return key != KeyCode::None && !s_blocked && (s_keysThisFrame & KeyBit(key)) != 0;
}

KeyCode Input::KeyFromName(std::string_view name) {
    for (const auto& k : kKeyNames) {
        if (name == k.name) return k.key;
    }
    return KeyCode::None;
}

const char* Input::KeyName(KeyCode key) {
    for (const auto& k : kKeyNames) {
        if (k.key == key) return k.name;
    }
    return "none";
}

void Input::BeginFrame() {
    InputState& s = State();
    // The input phase runs once a frame, however many callers ask for it.
    if (s.lastFrame == Time::FrameCount()) return;
    s.lastFrame = Time::FrameCount();

    s_downThisFrame = false;
    s_upThisFrame = false;
    s_cancelledThisFrame = false;
    s_swallowedUpThisFrame = false;
    s_keysThisFrame = 0;
    const double now = Time::TimeSinceStartPrecise();
    bool edgeApplied = false;

    // Returns false when the event must wait for the next frame; the caller then leaves its index
    // on it and stops. Queued down, move, up gives down and move in this frame and up in the next.
    auto apply = [&](const PointerEvent& e) -> bool {
        if (e.key != KeyCode::None) {
            s_keysThisFrame |= KeyBit(e.key);
            if (s.record) {
                std::fprintf(s.record, "%.6f key %s\n", now, KeyName(e.key));
                std::fflush(s.record);
            }
            return true;
        }
        if (IsEdge(e.action)) {
            // One press or release a frame; a state that would not change is dropped.
            if (edgeApplied) return false;
            bool down = e.action == PointerAction::Down;
            // Used up without counting as this frame's edge, moving the pointer or being recorded,
            // for example a cancel while nothing is pressed.
            if (down == s_pressed) return true;
            edgeApplied = true;
            s_pressed = down;
            if (down) {
                const float* a = s_coveredArea;
                // The right and bottom borders are outside: an area at x 0 with width 100 covers
                // 99.5 but not 100. A width or height of zero covers nothing.
                const bool covered = e.x >= a[0] && e.x < a[0] + a[2] && e.y >= a[1] && e.y < a[1] + a[3];
                // Decided at the press and kept until the release, so a press that began over the
                // covered area stays swallowed even if the pointer leaves it or the area changes.
                s_swallowed = s_blocked || covered;
            } else if (s_swallowed) {
                s_swallowed = false;
                s_swallowedUpThisFrame = true;
            }
            if (down)
                s_downThisFrame = true;
            else if (e.action == PointerAction::Cancel)
                s_cancelledThisFrame = true;
            else
                s_upThisFrame = true;
        }
        s_position = Vec2(e.x, e.y);
        if (s.record) {
            // Writes the time the event was applied, not when it was fed, so a release held back a
            // frame replays in that later frame.
            std::fprintf(s.record, "%.6f %s %.2f %.2f\n", now, ActionName(e.action), static_cast<double>(e.x),
                         static_cast<double>(e.y));
            std::fflush(s.record);
        }
        return true;
    };

    if (s.replaying) {
        // A frame at 1.2345678 is recorded as 1.234568, slightly later than itself; the tolerance
        // lets it match in the same frame on replay.
        while (s.scriptNext < s.script.size() && s.script[s.scriptNext].time <= now + kTimeTolerance) {
            if (!apply(s.script[s.scriptNext])) break;
            ++s.scriptNext;
        }
        // Once the last event is applied, the Feed methods accept window input again.
        if (s.scriptNext == s.script.size()) {
            s.replaying = false;
            s.script.clear();
            s.scriptNext = 0;
        }
    } else {
        while (s.fedNext < s.fed.size()) {
            if (!apply(s.fed[s.fedNext])) break;
            ++s.fedNext;
        }
        if (s.fedNext == s.fed.size()) {
            s.fed.clear(); // keeps its capacity
            s.fedNext = 0;
        }
    }
}

bool Input::StartReplay(const std::string& path, std::string& error) {
    std::string why;
    auto text = FileReader::ReadRegular(path, kMaxScriptBytes, why);
    if (!text) {
        error = path + ": " + why;
        return false;
    }
    return StartReplayText(path, *text, error);
}

// Parses into a local list and touches the shared state only after the last line, so a faulty
// script leaves a running replay and the queued input as they were.
bool Input::StartReplayText(std::string_view name, std::string_view text, std::string& error) {
    // Editors may begin a UTF-8 file with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<PointerEvent> events;
    int lineNo = 0;
    double lastTime = 0;
    auto fail = [&](const std::string& message) {
        error = std::string(name) + ":" + std::to_string(lineNo) + ": " + message;
        return false;
    };
    while (!text.empty()) {
        ++lineNo;
        size_t end = text.find('\n');
        std::string_view lineText = text.substr(0, end);
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (lineText.size() > kMaxScriptLineBytes)
            return fail("a line longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
        size_t first = lineText.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || lineText[first] == '#') continue;
        std::istringstream words{std::string(lineText)};
        PointerEvent e{};
        std::string action, rest;
        // The key form is tried on its own stream, because a failed attempt would use up words the
        // pointer form below has to read from the start.
        if (std::istringstream keyWords{std::string(lineText)};
            keyWords >> e.time >> action && action == "key") {
            std::string keyName;
            if (!(keyWords >> keyName) || (keyWords >> rest)) return fail("expected '<seconds> key <name>'");
            e.key = KeyFromName(keyName);
            if (e.key == KeyCode::None) return fail("unknown key '" + keyName + "'");
            if (!std::isfinite(e.time) || e.time < 0 || e.time < lastTime)
                return fail("time must be finite and not go back");
            lastTime = e.time;
            events.push_back(e);
            continue;
        }
        // Reading one more word must fail; if it succeeds, the line has something after the
        // position.
        if (!(words >> e.time >> action >> e.x >> e.y) || (words >> rest))
            return fail("expected '<seconds> <down|move|up|cancel> <x> <y>'");
        if (!ParseAction(action, e.action)) return fail("unknown action '" + action + "'");
        if (!std::isfinite(e.time) || e.time < 0 || !std::isfinite(e.x) || !std::isfinite(e.y))
            return fail("time and position must be finite, time not negative");
        // Equal times are allowed, and such events are applied in file order.
        if (e.time < lastTime) return fail("time goes back");
        lastTime = e.time;
        events.push_back(e);
    }
    InputState& s = State();
    s.script = std::move(events);
    s.scriptNext = 0;
    // A script with only comments or blank lines succeeds but starts no replay, so window input
    // stays in use.
    s.replaying = !s.script.empty();
    s.fed.clear();
    s.fedNext = 0;
    return true;
}

bool Input::IsReplaying() {
    return State().replaying;
}

bool Input::StartRecording(const std::string& path, std::string& error) {
    StopRecording();
    InputState& s = State();
    s.record = std::fopen(path.c_str(), "w");
    if (!s.record) {
        error = path + ": cannot be written";
        return false;
    }
    s.recordPath = path;
    // The leading # makes StartReplayText skip this line.
    std::fprintf(s.record,
                 "# pointer script: <game seconds> <down|move|up|cancel> <x> <y>, pixels from the top-left;"
                 " <game seconds> key <name>\n");
    std::fflush(s.record);
    return true;
}

bool Input::StopRecording() {
    InputState& s = State();
    if (!s.record) return true;
    // The error flag has to be read before fclose, which ends the stream. fclose can still fail
    // while writing out buffered data, so both results count.
    const bool lost = std::ferror(s.record) != 0;
    const bool closed = std::fclose(s.record) == 0;
    s.record = nullptr;
    if (!lost && closed) return true;
    Log::Write("Input: recording " + s.recordPath + " was not written completely");
    return false;
}

void Input::Reset() {
    StopRecording();
    InputState& s = State();
    s.fed.clear();
    s.fedNext = 0;
    s.script.clear();
    s.scriptNext = 0;
    s.replaying = false;
    s.ownerFinger = -1;
    s.fingersDown = 0;
    // Lets BeginFrame run again even if the frame count has not changed since its last run.
    s.lastFrame = UINT64_MAX;
    s_pressed = s_downThisFrame = s_upThisFrame = s_cancelledThisFrame = false;
    s_blocked = s_swallowed = s_swallowedUpThisFrame = false;
    SetCoveredArea(0, 0, 0, 0);
    s_keysThisFrame = 0;
    s_position = Vec2(0, 0);
}

// A press already under way keeps the choice made when it began; only later presses are swallowed.
void Input::SetGameInputBlocked(bool blocked) {
    s_blocked = blocked;
}

void Input::SetCoveredArea(float x, float y, float width, float height) {
    s_coveredArea[0] = x;
    s_coveredArea[1] = y;
    s_coveredArea[2] = width;
    s_coveredArea[3] = height;
}
