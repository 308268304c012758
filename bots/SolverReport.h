#pragma once

#include "bots/SolverGame.h"
#include "bots/StageSearch.h"

#include <string>
#include <vector>

/// What a solve tells: one line per stage with its answer and verdict, and the answers of a level
/// as a pointer script that `--input` replays.
class SolverReport {
public:
    /// Appends the stage's line to `out`; whether the stage passes (parks with fair windows).
    static bool StageLine(std::string& out, int level, int stage, const StageSearch::Answer& a);
    static bool WriteScript(const std::string& path, int level,
                            const std::vector<SolverGame::ScriptEvent>& events, std::string& error);

private:
    static std::string Seconds(int frames);
    static std::string Timing(const StageSearch::Answer& a);
    static std::string Verdict(int level, const StageSearch::Answer& a);
};
