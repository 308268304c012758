/*
 * Turns the text a solve printed back into records keyed by level and stage, finding each part by
 * its wording, so these patterns must change together with the format strings in SolverReport.
 */
#include "bots/SolverLines.h"

#include <fstream>
#include <regex>

bool SolverLines::Read(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = path + ": cannot be read", false;
    static const std::regex kHead(
        R"(^level (\d+) stage (\d+): press (-?[\d.]+),(-?[\d.]+) release (-?[\d.]+))");
    static const std::regex kPressAt(R"(press at (-?[\d.]+) s)");
    static const std::regex kPressWindow(R"(parks for ([\d.]+) s)");
    static const std::regex kDragWindow(R"(drag window ([\d.]+) px)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, kHead)) continue; // other lines of the run
        Stage s;
        const int level = std::stoi(m[1]);
        const int stage = std::stoi(m[2]);
        s.pressX = std::stof(m[3]);
        s.pressY = std::stof(m[4]);
        s.releaseX = std::stof(m[5]);
        // Each search overwrites m, so the head's captures are all taken before this one. A part
        // the line lacks leaves its field empty.
        if (std::regex_search(line, m, kPressAt)) s.pressAt = std::stof(m[1]);
        if (std::regex_search(line, m, kPressWindow)) s.pressWindow = std::stof(m[1]);
        if (std::regex_search(line, m, kDragWindow)) s.dragWindow = std::stof(m[1]);
        // Only the plain verdict ends the line this way: "parks only by luck: ..." leaves this
        // false.
        s.parks = line.ends_with(" parks");
        // A later line for the same stage replaces the earlier one.
        m_stages[{level, stage}] = s;
        m_levels = std::max(m_levels, level);
    }
    if (m_stages.empty()) return error = path + ": no stage lines of arcpark --solve in it", false;
    return true;
}

const SolverLines::Stage* SolverLines::Find(int level, int stage) const {
    auto it = m_stages.find({level, stage});
    return it == m_stages.end() ? nullptr : &it->second;
}
