/*
 * Sends lines to stderr and to a shared list of listeners, on the calling thread. Write and
 * WriteDeveloper both end in WriteLine and differ in two flags: whether stderr may get the line,
 * and whether it is a developer line. The state has no lock, so calls must not overlap between
 * threads.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {
struct Entry {
    int id;
    Log::Listener listener;
    bool developerOnly;
};
struct LogState {
    std::vector<Entry> listeners;
    int nextId = 1;
    bool quiet = false;
    bool developerLines = false;
};
LogState& State() {
    static LogState state;
    return state;
}

void WriteLine(std::string_view line, bool toStderr, bool developer) {
    LogState& s = State();
    // Quiet wins over developer lines, but it silences stderr only: listeners still get the line.
    if (toStderr && !s.quiet) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    // Copy: a listener may add or remove listeners while it runs.
    auto listeners = s.listeners;
    // Because this walks the copy, a listener removed during the pass still gets this line, and
    // one added gets its first line with the next write.
    for (Entry& e : listeners)
        if (developer || !e.developerOnly) e.listener(line);
}
} // namespace

void Log::Write(std::string_view line) {
    WriteLine(line, true, false);
}

void Log::WriteDeveloper(std::string_view line) {
    WriteLine(line, State().developerLines, true);
}

void Log::SetDeveloperLines(bool onStderr) {
    State().developerLines = onStderr;
}

namespace {
int Add(Log::Listener listener, bool developerOnly) {
    LogState& s = State();
    s.listeners.push_back({s.nextId, std::move(listener), developerOnly});
    // Ids count up from 1 and are not handed out again, so removing a stale id does nothing.
    return s.nextId++;
}
} // namespace

int Log::AddListener(Listener listener) {
    return Add(std::move(listener), false);
}

int Log::AddDeveloperListener(Listener listener) {
    return Add(std::move(listener), true);
}

void Log::RemoveListener(int id) {
    auto& l = State().listeners;
    std::erase_if(l, [id](const Entry& entry) { return entry.id == id; });
}

void Log::SetQuiet(bool quiet) {
    State().quiet = quiet;
}
