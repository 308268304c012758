#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

/// What `--solve` printed for each stage, read back from its lines ("level 2 stage 1: press
/// 270,480 release 300 (drag +30 px) press at 0.85 s (parks for 0.45 s ...) ... parks").
class SolverLines {
public:
    struct Stage {
        float pressX = 0, pressY = 0, releaseX = 0;
        std::optional<float> pressAt;     ///< seconds from the stage being ready, on timed stages
        std::optional<float> pressWindow; ///< seconds of press times that park
        std::optional<float> dragWindow;  ///< pixels of drags that park
        bool parks = false;
    };
    /// Reads the lines of `path`; false with a message naming the file and line when none can be read.
    bool Read(const std::string& path, std::string& error);
    /// Level from 1, stage from 1 as printed.
    const Stage* Find(int level, int stage) const;
    int Levels() const { return m_levels; }

private:
    std::map<std::pair<int, int>, Stage> m_stages;
    int m_levels = 0;
};
