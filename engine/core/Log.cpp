/*
 * Sends lines to stderr and to listeners, with both public write calls meeting in WriteLine. The
 * quiet and developer switches affect stderr only, so listeners get the lines in either case.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {
struct LogState {
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextId = 1;
    bool quiet = false;
    bool developerLines = false;
};
LogState& State() {
    static LogState state;
    return state;
}

void WriteLine(std::string_view line, bool toStderr) {
    LogState& s = State();
    if (toStderr && !s.quiet) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    // Copy: a listener may add or remove listeners while it runs.
    auto listeners = s.listeners;
    // Walking the copy means that a listener removed during this loop still gets the current line,
    // and one added gets its first line at the next write.
    for (auto& [id, listener] : listeners)
        listener(line);
}
} // namespace

void Log::Write(std::string_view line) {
    WriteLine(line, true);
}

void Log::WriteDeveloper(std::string_view line) {
    WriteLine(line, State().developerLines);
}

void Log::SetDeveloperLines(bool onStderr) {
    State().developerLines = onStderr;
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    s.listeners.emplace_back(s.nextId, std::move(listener));
    // The entry above was stored under this same id; the increment comes after, so the next
    // listener gets a new one.
    return s.nextId++;
}

void Log::RemoveListener(int id) {
    auto& l = State().listeners;
    std::erase_if(l, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetQuiet(bool quiet) {
    State().quiet = quiet;
}
