/*
 * Turns a search's answer into text for people and for later runs. StageLine joins the press
 * timing and the verdict into one line, and its return value comes from that same verdict text.
 * SolverLines parses these lines by their wording. WriteScript works apart from that, from
 * recorded pointer events.
 */
#include "bots/SolverReport.h"

#include "engine/core/Application.h"

#include <cmath>
#include <cstdio>
#include <fstream>

// 51 frames at 60 a second give "0.85". Two decimals are finer than a frame, so different frame
// counts print differently.
std::string SolverReport::Seconds(int frames) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(frames) / SolverGame::kFps);
    return buf;
}

/// When to press, on a stage with traffic that parks.
std::string SolverReport::Timing(const StageSearch::Answer& a) {
    if (!a.timed || !a.outcome.parks) return "";
    if (!a.anyMiss) return " press at " + Seconds(a.shot.wait) + " s (parks whenever pressed)";
    return " press at " + Seconds(a.shot.wait) + " s (parks for " + Seconds(a.pressWindow) +
           " s of press times; pressed at " + Seconds(a.missAt) + " s it " +
           (a.missOutcome.crashed ? "crashes" : "misses") + ")";
}

std::string SolverReport::Verdict(int level, const StageSearch::Answer& a) {
    // The minimum is given for a screen 540 wide: a minimum of 10 becomes 20 px at 1080.
    const int needPx = LevelSolver::MinDragWindow(level) * Screen::Width() / 540;
    const int needFrames =
        static_cast<int>(std::lround(LevelSolver::MinPressWindow(level) * SolverGame::kFps));
    std::vector<std::string> narrow;
    if (a.dragWindow < needPx) narrow.push_back("drag window below " + std::to_string(needPx) + " px");
    // Without a miss no scanned press time failed, so the width of the press window is not held
    // against the stage.
    if (a.timed && a.anyMiss && a.pressWindow < needFrames)
        narrow.push_back("press window below " + Seconds(needFrames) + " s");
    // Failing to park outranks narrow windows, which are then not mentioned.
    if (!a.outcome.parks) return a.outcome.crashed ? "CRASHES" : "MISSES";
    if (!narrow.empty())
        return "parks only by luck: " + narrow[0] + (narrow.size() > 1 ? ", " + narrow[1] : "");
    return "parks";
}

bool SolverReport::StageLine(std::string& out, int level, int stage, const StageSearch::Answer& a) {
    const int x = Screen::Width() / 2, y = Screen::Height() / 2;
    const std::string timing = Timing(a), verdict = Verdict(level, a);
    char buf[512];
    // Stages count from 0 in the code and from 1 in print.
    std::snprintf(
        buf, sizeof buf,
        "level %d stage %d: press %d,%d release %d (drag %+d px, drag window %d px)%s distance %.2f %s\n",
        level, stage + 1, x, y, x + a.shot.drag, a.shot.drag, a.dragWindow, timing.c_str(),
        static_cast<double>(a.outcome.distance), verdict.c_str());
    out += buf;
    // Parking "only by luck" does not pass.
    return verdict == "parks";
}

bool SolverReport::WriteScript(const std::string& path, int level,
                               const std::vector<SolverGame::ScriptEvent>& events, std::string& error) {
    std::ofstream file(path, std::ios::trunc);
    if (!file) return error = "cannot write the script " + path, false;
    file << "# the answers of arcpark --solve for level " << level << ", replayed with --input\n";
    char buf[96];
    for (const SolverGame::ScriptEvent& e : events) {
        std::snprintf(buf, sizeof buf, "%.6f %s %.2f %.2f\n", e.time, e.action, static_cast<double>(e.x),
                      static_cast<double>(e.y));
        file << buf;
    }
    // Flushing first brings a failed write of buffered text to light before the stream is checked.
    file.flush();
    if (!file) return error = "cannot write the script " + path, false;
    return true;
}
