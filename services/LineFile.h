#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// A text file in the data folder that lines are appended to. The line is copied into memory and
/// `LineFileWriter` puts it on disk a moment later (at once in the browser). When the file cannot
/// be opened or written (no folder, a full disk) the lines are dropped with one log line; the
/// caller never sees a failure. Follows the data folder when it changes: the old file gets its
/// waiting lines first. Main thread.
class LineFile {
public:
    /// `relativePath` below the data folder, e.g. "analytics/main.jsonl".
    explicit LineFile(std::string relativePath) : m_relativePath(std::move(relativePath)) {}
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    /// Appends the line and a newline. False when the line was dropped.
    bool Write(std::string_view line);
    /// The file lines go to now.
    std::filesystem::path Path() const;
    /// Every line file's waiting lines to disk now (before reading the files, at quit).
    static void FlushAll();

private:
    friend class LineFileWriter;

    bool Open();
    void Close();
    /// Writes `m_waiting`; the writer's `writing` lock is held.
    void WriteWaiting();
    /// Writes `text` whole; false with `m_error` set when the disk refused it.
    bool WriteAll(std::string_view text);
    void Fail(const std::string& why);

    std::string m_relativePath;
    std::filesystem::path m_root;     ///< the data folder `m_openPath` is in
    std::filesystem::path m_openPath; ///< the file `m_fd` writes, or the one that failed
    int m_fd = -1;
    bool m_failed = false; ///< `m_openPath` failed; lines are dropped until the folder changes
    // Shared with the writer's thread, behind its `state` lock.
    std::string m_waiting;   ///< lines not yet written
    bool m_listed = false;   ///< the writer knows this file
    std::string m_error;     ///< why the thread could not write, for the main thread to say
    std::string m_writeText; ///< what is being written; kept for its room
};
