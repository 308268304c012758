#pragma once

#include "engine/math/Math.h"
#include "engine/platform/KeyCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// Cancel ends a press without a release: the system took the touch (a gesture, a call) or the
/// pointer was lost (the page or window went away mid-press).
enum class PointerAction { Down, Move, Up, Cancel };

/// The one pointer of the game, from mouse or touch, in screen pixels (origin top-left, y down).
///
/// The window feeds raw events at any time; BeginFrame, the frame loop's input phase, applies
/// them. At most one press or release takes effect per frame, so a tap that went down and up
/// between two frames still gives one frame with GetPointerDown and a later one with GetPointerUp.
///
/// Pointer scripts (`--input` replays one, `--record` writes one) are text, one event a line:
///
///     <game seconds> <down|move|up|cancel> <x pixels> <y pixels>
///
/// for example `1.25 down 270 480`. Blank lines and lines starting with '#' are skipped; the
/// times may not go back. A replayed event takes effect in the first frame whose game time has
/// reached its time; while a script plays, the window's own pointer events are ignored.
///
/// Keys go the same way: `2.0 key return` (return, escape, space, backspace) is one key press,
/// seen by GetKeyDown in exactly one frame.
class Input {
public:
    /// A raw event from the window. `finger` tells touches apart (the mouse is finger 0); with
    /// multi-touch off only the finger that went down first counts until it is lifted.
    static void FeedPointer(PointerAction action, float x, float y, int64_t finger = 0);
    /// The press held now, by whichever finger, ends without a release (the pointer was lost).
    static void CancelPointer();

    /// A key went down (repeats of a held key are not fed).
    static void FeedKey(KeyCode key);
    /// True in the frame the key went down; false while the game's input is blocked.
    static bool GetKeyDown(KeyCode key);
    /// "return", "escape", "space", "backspace"; None for any other name.
    static KeyCode KeyFromName(std::string_view name);
    static const char* KeyName(KeyCode key);

    /// Applies fed and replayed events due at the current game time, records them, and updates
    /// the pressed state, the position and the edge flags of this frame.
    static void BeginFrame();

    /// True in the frame the pointer went down / came up. While the game's input is blocked these
    /// read false, and so does a press that began while it was blocked, up to its release.
    static bool GetPointerDown() { return s_downThisFrame && GameSees(); }
    static bool GetPointerUp() { return s_upThisFrame && GameSees() && !s_swallowedUpThisFrame; }
    /// True in the frame a press the game saw was cancelled; such a press has no GetPointerUp.
    static bool GetPointerCancelled() {
        return s_cancelledThisFrame && GameSees() && !s_swallowedUpThisFrame;
    }
    static bool IsPointerPressed() { return s_pressed && GameSees(); }
    /// Pixels, origin top-left: the last known position, also after the pointer came up.
    static Vec2 PointerPosition() { return s_position; }

    /// Replays a pointer script from a file (not a content path). False with a message naming
    /// the file and line when it cannot be read or is malformed; nothing is replayed then.
    static bool StartReplay(const std::string& path, std::string& error);
    /// The same from text already read; `name` is used in messages.
    static bool StartReplayText(std::string_view name, std::string_view text, std::string& error);
    /// Largest script file, in bytes, and longest line.
    static constexpr size_t kMaxScriptBytes = 16u << 20;
    static constexpr size_t kMaxScriptLineBytes = 1024;
    static bool IsReplaying();
    /// Writes every event that takes effect to the file, flushed line by line.
    static bool StartRecording(const std::string& path, std::string& error);
    /// Closes the recording; false (with a log line) when not all of it reached the file.
    static bool StopRecording();

    /// Something above the game (a full-screen advert) takes the pointer; the position still
    /// follows it. The raw edges stay readable for that owner.
    static void SetGameInputBlocked(bool blocked);
    static bool IsGameInputBlocked() { return s_blocked; }
    /// A region above the game (a banner advert), in pixels from the top-left, that takes the
    /// presses beginning in it as the full-screen block does; an empty one takes none.
    static void SetCoveredArea(float x, float y, float width, float height);
    /// That region as x, y, width, height; all zero when none.
    static const float* CoveredArea() { return s_coveredArea; }
    static bool RawPointerDown() { return s_downThisFrame; }
    static bool RawPointerUp() { return s_upThisFrame; }

    /// Forgets all state, stops replay and recording (tests, scene restarts of the runner).
    static void Reset();

private:
    static bool GameSees() { return !s_blocked && !s_swallowed; }

    static inline bool s_pressed = false;
    static inline bool s_blocked = false;
    static inline bool s_swallowed = false; ///< the press now held began while blocked or covered
    static inline float s_coveredArea[4] = {0, 0, 0, 0}; ///< x, y, width, height
    static inline bool s_swallowedUpThisFrame = false;
    static inline bool s_downThisFrame = false;
    static inline bool s_upThisFrame = false;
    static inline bool s_cancelledThisFrame = false;
    static inline Vec2 s_position{0, 0};
    static inline unsigned s_keysThisFrame = 0; ///< bit per KeyCode
};
