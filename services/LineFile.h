#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

/// A text file in the data folder that lines are appended to. The line is copied into memory and
/// `LineFileWriter` puts it on disk a moment later (at once in the browser). When the file cannot
/// be opened or written (no folder, a link or a pipe in its place) the lines are dropped with one
/// log line; the caller never sees a failure. The file gives way to the saves: past `kRotateBytes`
/// it is renamed to "<name>.1" (replacing the one before) and begun afresh, and while the disk has
/// no more than the save's reserve free its lines are dropped, said once, until there is room
/// again. Follows the data folder when it changes: the old file gets its waiting lines first.
/// Main thread.
class LineFile {
public:
    static constexpr uint64_t kRotateBytes = 1 << 20;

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
    /// Writes `text` whole; false with `m_error` set when the disk refused it. Text the disk has no
    /// room for beside the saves is dropped (true, with `m_note` set).
    bool WriteAll(std::string_view text);
    /// Puts the full file aside as "<name>.1" and opens a fresh one; false with `m_error` set.
    bool Rotate();
    void Fail(const std::string& why);
    /// Says what the writer's thread noted (room short or back), on the main thread.
    void SayNote();

    std::string m_relativePath;
    std::filesystem::path m_root;     ///< the data folder `m_openPath` is in
    std::filesystem::path m_openPath; ///< the file `m_fd` writes, or the one that failed
    int m_fd = -1;
    uint64_t m_size = 0;      ///< bytes in the file `m_fd` writes
    bool m_failed = false;    ///< `m_openPath` failed; lines are dropped until the folder changes
    bool m_roomShort = false; ///< lines are dropped for the saves' room
    // Shared with the writer's thread, behind its `state` lock.
    std::string m_waiting;   ///< lines not yet written
    bool m_listed = false;   ///< the writer knows this file
    std::string m_error;     ///< why the thread could not write, for the main thread to say
    std::string m_note;      ///< a change of `m_roomShort`, for the main thread to say
    std::string m_writeText; ///< what is being written; kept for its room
};
