#include "bots/LevelWorkers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

LevelWorkers::LevelWorkers(std::vector<Worker>& workers, const std::vector<int>& weights, int jobs,
                           SolveLevel solve)
    : m_workers(workers), m_solve(std::move(solve)),
      // A level spends most of its time waiting for its tries, a batch at a time, so twice as
      // many levels as slots keep every slot busy to the end; the slots bound the tries
      // played at once.
      m_levelsAtOnce(jobs == 1 ? 1 : 2 * jobs) {
    // The heaviest levels start first, so that the last to finish is a light one; the lines
    // still come out in level order.
    m_startOrder.resize(workers.size());
    for (size_t i = 0; i < m_startOrder.size(); ++i)
        m_startOrder[i] = i;
    auto weightOf = [&](size_t i) { return weights[static_cast<size_t>(workers[i].level - 1)]; };
    std::stable_sort(m_startOrder.begin(), m_startOrder.end(),
                     [&](size_t a, size_t b) { return weightOf(a) > weightOf(b); });
}

bool LevelWorkers::Run(int& result) {
    result = 0;
    while (m_printed < m_workers.size()) {
        if (!StartMore()) return false;
        if (!ReadOutput()) break;
        PrintFinished(result);
    }
    return true;
}

bool LevelWorkers::StartMore() {
    while (m_running < m_levelsAtOnce && m_next < m_workers.size()) {
        Worker& w = m_workers[m_startOrder[m_next++]];
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            std::fprintf(stderr, "arcpark: cannot start a solver process: %s\n", std::strerror(errno));
            return false;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        w.pid = fork();
        if (w.pid == 0) {
            close(pipeFds[0]);
            _exit(m_solve(w.level, pipeFds[1]));
        }
        close(pipeFds[1]);
        w.fd = pipeFds[0];
        ++m_running;
    }
    return true;
}

/// Reads what the running levels print, and takes in those that ended; false when it cannot wait.
bool LevelWorkers::ReadOutput() {
    std::vector<pollfd> fds;
    std::vector<Worker*> owners;
    for (Worker& w : m_workers)
        if (w.fd >= 0) {
            fds.push_back({w.fd, POLLIN, 0});
            owners.push_back(&w);
        }
    if (!fds.empty() && poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return false;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Worker& w = *owners[i];
        char buf[4096];
        const ssize_t n = read(w.fd, buf, sizeof buf);
        if (n > 0) {
            w.text.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        Finish(w);
    }
    return true;
}

void LevelWorkers::Finish(Worker& w) {
    close(w.fd);
    w.fd = -1;
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    if (!WIFEXITED(status))
        std::fprintf(stderr, "arcpark: solving level %d stopped: signal %d\n", w.level, WTERMSIG(status));
    w.done = true;
    --m_running;
}

/// In level order, whichever finishes first.
void LevelWorkers::PrintFinished(int& result) {
    while (m_printed < m_workers.size() && m_workers[m_printed].done) {
        const Worker& w = m_workers[m_printed++];
        std::fputs(w.text.c_str(), stdout);
        std::fflush(stdout);
        if (w.code == 3 || (w.code != 0 && result == 0)) result = w.code;
    }
}
