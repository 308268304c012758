#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

/// A process solving one level, and what it printed.
struct Worker {
    int level = 0;
    pid_t pid = -1;
    int fd = -1;
    std::string text;
    int code = -1;
    bool done = false;
};

/// Solves levels in forked processes of their own, a number of them at once, and prints their
/// lines in level order whichever finishes first.
class LevelWorkers {
public:
    /// Solves `level` in the forked process, its lines written to `fd`; the process's exit code.
    using SolveLevel = std::function<int(int level, int fd)>;

    /// `weights[n - 1]` is about how long level n takes; `jobs` the try slots.
    LevelWorkers(std::vector<Worker>& workers, const std::vector<int>& weights, int jobs, SolveLevel solve);
    /// The solve's exit code in `result`; false when a process could not be started.
    bool Run(int& result);

private:
    bool StartMore();
    bool ReadOutput();
    void Finish(Worker& w);
    void PrintFinished(int& result);

    std::vector<Worker>& m_workers;
    SolveLevel m_solve;
    const int m_levelsAtOnce;
    std::vector<size_t> m_startOrder;
    size_t m_next = 0, m_printed = 0;
    int m_running = 0;
};
