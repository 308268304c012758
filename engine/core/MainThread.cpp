/*
 * Collects tasks from any thread under a mutex and runs them on the thread that calls Drain.
 */
#include "engine/core/MainThread.h"

#include <mutex>
#include <vector>

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_tasks;
} // namespace

void MainThread::Post(std::function<void()> task) {
    std::lock_guard lock(g_mutex);
    g_tasks.push_back(std::move(task));
}

void MainThread::Drain() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(g_mutex);
        // The swap lets tasks run with the lock released, so a task may call Post without
        // deadlock; what it posts waits for the next Drain.
        tasks.swap(g_tasks);
    }
    for (auto& t : tasks)
        t();
}
