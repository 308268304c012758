#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LineFile;

/// Writes the lines of every `LineFile` from a thread of its own, so that the frame pays for a
/// copy into memory, not for a system call per line: what waits goes to the files every
/// `kInterval`, at once when a file has much waiting, and all of it at `FlushAll` and at exit. A
/// kill therefore loses at most the last interval's lines. In the browser (no threads) and in a
/// forked copy of the process (the thread is not copied) every line is written as it comes.
class LineFileWriter {
public:
    static constexpr std::chrono::milliseconds kInterval{100};
    static constexpr size_t kUrgentBytes = 256 * 1024; ///< a file with this much waiting is written at once

    /// The one writer; it lives to the end of the process.
    static LineFileWriter& Instance();

    /// True when lines are written as they come (no thread).
    bool IsSynchronous() const { return m_synchronous; }
    /// A file got its first waiting line; starts the thread on first use.
    void Add(LineFile& file);
    void Remove(LineFile& file);
    /// Wakes the thread early: `file` has much waiting.
    void Hurry();
    /// Writes everything waiting in every file now.
    void FlushAll();
    /// Writes everything and stops the thread; later lines are written as they come.
    void Stop();

    /// What the writer and the files share: the files' waiting lines are behind `state`; `writing`
    /// is held while lines go to disk, so that a file is not closed or reordered under the thread.
    /// Always `writing` before `state`.
    std::mutex writing;
    std::mutex state;

private:
    LineFileWriter();
    void Run();
    /// Writes what every file has waiting; `writing` is held.
    void WriteWaiting();
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    std::vector<LineFile*> m_files; ///< behind `state`
    std::condition_variable m_wake;
    bool m_stopping = false; ///< behind `state`
    bool m_hurry = false;    ///< behind `state`
    bool m_synchronous = false;
    std::thread* m_thread = nullptr; ///< never destroyed in a forked copy, where it is not running
};
