#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

/// The collector's own on-disk queue of accepted rows, one per line, in numbered segment files
/// of a folder. `Append` returns once the rows are on disk (fdatasync), so a 200 to a game means
/// the rows survive a kill or a power cut; appends that arrive together share one sync. The
/// store writer reads from the cursor and moves it on once the store took the rows; a restart
/// reads on from the cursor, so rows between a store's answer and the cursor's write go twice
/// (the store keeps one row per event id). Any thread.
class Spool {
public:
    struct Position {
        uint64_t segment = 0;
        uint64_t offset = 0;
        bool operator==(const Position&) const = default;
    };
    struct Limits {
        uint64_t segmentBytes = 64ull << 20;
        uint64_t maxBytes = 2ull << 30; ///< rows not yet in the store; past this, appends are refused
    };
    struct Batch {
        std::string body; ///< whole lines
        size_t rows = 0;
        Position end;
    };

    Spool(std::filesystem::path folder, Limits limits);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    /// Opens the folder (made if missing) and finds where the last run stopped.
    bool Open(std::string& error);
    /// Appends whole lines (each ending in a newline) durably; false with the reason when the
    /// disk refused them or the spool is full.
    bool Append(const std::string& lines, std::string& error);
    /// Up to `maxRows` rows (at most `maxBytes`, at least one row) after the cursor, through as
    /// many finished segments as they take.
    Batch Read(size_t maxRows, size_t maxBytes);
    /// The store has the rows up to `end`: the cursor moves there durably; finished segments go.
    bool Commit(Position end, std::string& error);
    /// Bytes of rows accepted but not yet committed.
    uint64_t Pending();
    /// Whether `bytes` more would be taken now (else Append refuses them: the spool is full).
    bool HasRoom(uint64_t bytes);
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path SegmentPath(uint64_t segment) const;
    bool OpenSegment(uint64_t segment, std::string& error);
    /// What Read takes from one segment whose rows end at `limit`; `longRow`: a first row longer
    /// than maxBytes is read whole.
    Batch ReadSegment(Position from, uint64_t limit, size_t maxRows, size_t maxBytes, bool longRow) const;
    bool WriteDurably(const std::string& data, Position& end, std::string& error);

    std::filesystem::path m_folder;
    Limits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_synced;
    // Appends waiting for the next sync, and the one thread syncing.
    std::string m_waiting;
    uint64_t m_lastTicket = 0;                           ///< of the last append queued
    uint64_t m_syncedTicket = 0;                         ///< appends up to this one are settled
    std::vector<std::pair<uint64_t, uint64_t>> m_failed; ///< ticket ranges the disk refused
    std::string m_failure;                               ///< why, the last time
    bool m_syncing = false;
    int m_fd = -1;          ///< the segment being written
    Position m_end;         ///< durable end of the rows
    Position m_cursor;      ///< what the store has
    uint64_t m_pending = 0; ///< bytes between the cursor and the end
};
