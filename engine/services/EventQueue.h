#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// A queue of text lines in a folder that survives the process being killed: a line is in the
/// system's file cache when `Append` returns. Lines sit in numbered segment files
/// ("q-0000000001.jsonl", ...) of `Limits::segmentLines` lines each; a cursor file says how far
/// the reader has got and how many lines were dropped. When more than `capacity` lines or
/// `maxBytes` bytes wait, the oldest whole segments are dropped and counted. One thread appends,
/// one other thread reads.
///
/// The segment being written is mapped into memory (shared with its file), so that appending is a
/// copy and no system call; its room is zeros, and text ends at the first zero byte. A line's
/// newline is stored last, so a reader never takes a line that is still being copied. A finished
/// segment is cut to its text. In the browser lines are written with `write`.
///
/// The folder and its files are the game's own: none is followed through a link, only regular
/// files are opened, and reads go a piece at a time, so an odd or huge file costs no memory. The
/// queue gives way to the saves: it writes no room the disk cannot spare beside their reserve.
class EventQueue {
public:
    struct Limits {
        size_t capacity = 100000;    ///< lines kept unsent (whole segments); more are dropped oldest first
        size_t segmentLines = 5000;  ///< lines per segment file
        uint64_t maxBytes = 4 << 20; ///< bytes of segments kept; more are dropped oldest first
    };
    /// A place in the queue: a segment and a byte offset in it.
    struct Position {
        uint64_t segment = 0;
        uint64_t offset = 0;
        bool operator==(const Position&) const = default;
    };
    struct Batch {
        std::vector<std::string> lines;
        Position end;      ///< where the reader goes on after these lines
        bool more = false; ///< lines were left behind the batch
    };

    /// A line longer than this is no row of the game's: it is skipped as broken.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    /// Opens (creating) the folder; `error` says why when it cannot be used. The folder itself is
    /// not followed through a link.
    EventQueue(std::filesystem::path folder, Limits limits, std::string& error);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;
    bool IsOpen() const { return m_fd >= 0; }

    /// Writer: appends one line (no newline or zero byte in it). False when the disk refused it or
    /// has no room for it beside the saves; `WriteError` says which.
    bool Append(std::string_view line);
    /// Writer: why the last append failed.
    const std::string& WriteError() const { return m_writeError; }

    /// Reader: makes the writer's next segment ready ahead, its room written, so that starting
    /// one costs the writer a rename; does nothing when one is ready or the disk has no room.
    void PrepareSegment();
    /// Reader: up to `maxLines` whole lines from the cursor on; lines that are not JSON are skipped.
    Batch Peek(size_t maxLines);
    /// Reader: the lines up to `end` were delivered; segments wholly behind it are removed.
    void Commit(const Position& end);
    /// Reader: drops the oldest segments while more than `capacity` lines or `maxBytes` bytes wait;
    /// returns how many lines went.
    uint64_t DropOverflow();
    /// Lines dropped over the queue's whole life, for room or because they were broken (kept in the
    /// cursor file).
    uint64_t Dropped() const;
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::string SegmentName(uint64_t segment) const;
    std::filesystem::path SegmentPath(uint64_t segment) const;
    /// The segments that are regular files, oldest first; `highest` gets the largest number any
    /// entry of the folder carries, files or not, and `foreign` the names that are not files.
    std::vector<uint64_t> Segments(uint64_t* highest = nullptr,
                                   std::vector<std::string>* foreign = nullptr) const;
    /// A segment opened for reading, or -1.
    int OpenForReading(uint64_t segment) const;
    bool OpenSegment(uint64_t segment);
    void CloseSegment();
    /// Room for `bytes` more in the segment's mapping.
    bool Reserve(size_t bytes);
    void SaveCursor();

    std::filesystem::path m_folder;
    int m_dir = -1; ///< the folder, for every open, rename and removal in it
    Limits m_limits;
    // Writer side.
    int m_fd = -1;
    uint64_t m_segment = 0;    ///< the segment being written
    size_t m_segmentLines = 0; ///< lines in it
    char* m_map = nullptr;     ///< the segment's file in memory, or none
    size_t m_mapBytes = 0;     ///< its size: the file's size while it is written
    size_t m_used = 0;         ///< bytes of text in it
    std::string m_lineText;    ///< a line and its newline, when written without the mapping
    std::string m_writeError;
    // Both sides: a segment file made ready by the reader ("next.tmp").
    std::mutex m_preparedMutex;
    bool m_prepared = false;
    // Reader side, behind the mutex so that Dropped() can be asked from anywhere.
    mutable std::mutex m_mutex;
    Position m_cursor;
    uint64_t m_dropped = 0;
};
