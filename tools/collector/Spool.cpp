/*
 * Queues rows in numbered append-only files and tracks two positions: the durable end, moved by
 * Append, and the cursor, moved by Commit. Open must succeed first, as it recovers both positions
 * and opens the file being written. Append groups callers so that one thread writes and syncs for
 * all who are waiting, while the mutex is free. Read copies the positions under the lock and then
 * reads files without it, never past the durable end. Reading does not move the cursor; a batch is
 * offered again until its end is committed.
 */
#include "tools/collector/Spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool SyncFolder(const fs::path& folder) {
    // A new or renamed file's directory entry needs its own fsync; syncing the file's data does
    // not cover it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

/// Segment files are "seg-<number>.ndjson".
bool SegmentNumber(const std::string& name, uint64_t& number) {
    // The lengths are the prefix, twelve digits and the suffix, which puts the digits at indexes 4
    // to 15. Other names, such as "cursor", are passed over.
    if (name.size() != 4 + 12 + 7 || name.rfind("seg-", 0) != 0 || !name.ends_with(".ndjson")) return false;
    number = 0;
    for (size_t i = 4; i < 16; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    return true;
}

uint64_t FileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

/// What a failed write put after `size` is cut off, so the next rows start on a line of their own.
/// Should that fail too, the next start cuts the file back to its last whole line.
void TakeBack(int fd, uint64_t size) {
    [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(size));
}

} // namespace

Spool::Spool(fs::path folder, Limits limits) : m_folder(std::move(folder)), m_limits(limits) {}

Spool::~Spool() {
    if (m_fd >= 0) ::close(m_fd);
}

fs::path Spool::SegmentPath(uint64_t segment) const {
    char name[32];
    std::snprintf(name, sizeof name, "seg-%012llu.ndjson", static_cast<unsigned long long>(segment));
    return m_folder / name;
}

bool Spool::Open(std::string& error) {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec) return error = m_folder.string() + ": " + ec.message(), false;
    std::vector<uint64_t> segments;
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        uint64_t n = 0;
        if (entry.is_regular_file() && SegmentNumber(entry.path().filename().string(), n))
            segments.push_back(n);
    }
    // Directory order is unspecified, while the code below takes front() as the oldest segment and
    // back() as the one to write.
    std::sort(segments.begin(), segments.end());
    if (FILE* f = std::fopen((m_folder / "cursor").c_str(), "r")) {
        unsigned long long segment = 0, offset = 0;
        if (std::fscanf(f, "%llu %llu", &segment, &offset) == 2) m_cursor = {segment, offset};
        std::fclose(f);
    }
    // An empty folder starts at the cursor's segment, or at 1 on a first run, so numbering does
    // not fall behind a saved cursor.
    if (segments.empty()) segments.push_back(std::max<uint64_t>(m_cursor.segment, 1));
    // The cursor's segment is gone, or there was no cursor: reading begins at the oldest file
    // left.
    if (m_cursor.segment < segments.front()) m_cursor = {segments.front(), 0};
    const uint64_t last = segments.back();
    if (!OpenSegment(last, error)) return false;
    // A kill in the middle of a write leaves part of a line that no game was told was taken.
    uint64_t size = FileSize(m_fd);
    uint64_t whole = size;
    char c = 0;
    // Steps back until the byte before `whole` is a newline. "a\nbc" has size 4 and is cut to 2; a
    // file holding no newline is cut to 0.
    while (whole > 0 && ::pread(m_fd, &c, 1, static_cast<off_t>(whole - 1)) == 1 && c != '\n')
        --whole;
    if (whole != size && ::ftruncate(m_fd, static_cast<off_t>(whole)) != 0)
        return error = Errno(SegmentPath(last).string()), false;
    m_end = {last, whole};
    // The cut may have shortened the file below the saved offset, and a cursor past the end would
    // make the pending count wrong.
    if (m_cursor.segment == last) m_cursor.offset = std::min(m_cursor.offset, whole);
    m_pending = 0;
    for (uint64_t s : segments) {
        if (s < m_cursor.segment) continue;
        std::error_code sizeError;
        const uint64_t bytes = s == last ? whole : fs::file_size(SegmentPath(s), sizeError);
        // Only the cursor's own segment is counted in part: with the cursor at 60 in a segment of
        // 100 bytes and a next one of 80, pending is 40 + 80 = 120.
        m_pending += bytes - (s == m_cursor.segment ? std::min(bytes, m_cursor.offset) : 0);
    }
    return true;
}

bool Spool::OpenSegment(uint64_t segment, std::string& error) {
    const fs::path path = SegmentPath(segment);
    // O_APPEND puts each write at the current end of the file, so after a truncation the next rows
    // start at the cut.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return error = Errno(path.string()), false;
    // The old descriptor is closed only once the new one is open, so a failed open leaves the
    // current segment usable.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    if (!SyncFolder(m_folder)) return error = Errno(m_folder.string()), false;
    return true;
}

bool Spool::WriteDurably(const std::string& data, Position& end, std::string& error) {
    // Called by the one syncing thread with the lock released: the file is its own.
    if (end.offset >= m_limits.segmentBytes) {
        if (::fdatasync(m_fd) != 0) return error = Errno("sync"), false;
        if (!OpenSegment(end.segment + 1, error)) return false;
        end = {end.segment + 1, 0};
    }
    size_t done = 0;
    // write may take only part of the data; the loop continues from what was taken.
    while (done < data.size()) {
        const ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = Errno("writing " + SegmentPath(end.segment).string());
            TakeBack(m_fd, end.offset);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fdatasync(m_fd) != 0) {
        error = Errno("syncing " + SegmentPath(end.segment).string());
        TakeBack(m_fd, end.offset);
        return false;
    }
    // `end` is the caller's copy and moves past the data only after the sync, so a position never
    // covers rows that may not be on disk.
    end.offset += data.size();
    return true;
}

bool Spool::Append(const std::string& lines, std::string& error) {
    if (lines.empty()) return true;
    std::unique_lock lock(m_mutex);
    if (m_pending + m_waiting.size() + lines.size() > m_limits.maxBytes)
        return error = "the spool is full (" + std::to_string(m_pending >> 20) + " MB not yet in the store)",
               false;
    // Tickets number the appends in queue order. Taking one and adding the lines happen under the
    // same lock, so a range of tickets matches exactly one block of `m_waiting`.
    const uint64_t ticket = ++m_lastTicket;
    m_waiting += lines;
    while (m_syncedTicket < ticket) {
        // Another thread is writing. On waking, this append is either settled or still queued, and
        // then this thread may become the next writer.
        if (m_syncing) {
            m_synced.wait(lock);
            continue;
        }
        // This thread writes and syncs everything waiting, for every append in it.
        m_syncing = true;
        std::string data;
        // The swap leaves an empty buffer for appends that arrive during the write. If tickets 5
        // to 7 are taken here, 8 and 9 gather for the next round.
        data.swap(m_waiting);
        const uint64_t first = m_syncedTicket + 1, last = m_lastTicket;
        Position end = m_end;
        // The lock is released for the slow disk work; `m_syncing` keeps other appends away from
        // `m_fd` and WriteDurably meanwhile.
        lock.unlock();
        std::string why;
        const bool ok = WriteDurably(data, end, why);
        lock.lock();
        if (ok) {
            m_end = end;
            m_pending += data.size();
        } else {
            m_failed.emplace_back(first, last);
            if (m_failed.size() > 64) m_failed.erase(m_failed.begin());
            m_failure = why;
        }
        // Moves on after a failure too: the group is settled, its rows are not retried, and its
        // waiters return instead of sleeping on.
        m_syncedTicket = last;
        m_syncing = false;
        m_synced.notify_all();
    }
    // A group succeeds or fails as one, so a ticket inside a failed range, both ends included,
    // reports failure.
    for (const auto& [first, last] : m_failed)
        if (ticket >= first && ticket <= last) return error = m_failure, false;
    return true;
}

Spool::Batch Spool::Read(size_t maxRows, size_t maxBytes) {
    Position from, end;
    {
        std::lock_guard lock(m_mutex);
        from = m_cursor;
        end = m_end;
    }
    // On through finished segments until a limit: a writer behind the games (more than a segment
    // waiting) catches up at one insert a second.
    Batch batch;
    batch.end = from;
    while (batch.rows < maxRows && batch.body.size() < maxBytes) {
        // Past the end of a finished segment: the next one.
        uint64_t size = 0;
        while (from.segment < end.segment) {
            std::error_code ec;
            size = fs::file_size(SegmentPath(from.segment), ec);
            if (!ec && from.offset < size) break;
            from = {from.segment + 1, 0};
            // The batch's end moves along even when no row was read, so that Commit can drop the
            // finished segment.
            batch.end = from;
        }
        // The segment being written is read up to the durable end, not its file size, which may
        // include rows still being written.
        if (from.segment == end.segment) size = end.offset;
        if (from.offset >= size) break;
        const Batch part =
            ReadSegment(from, size, maxRows - batch.rows, maxBytes - batch.body.size(), batch.rows == 0);
        // The next row does not fit in the bytes left. It stays for the next Read, where it comes
        // first and may exceed the limit.
        if (part.rows == 0) break;
        batch.body += part.body;
        batch.rows += part.rows;
        batch.end = from = part.end;
    }
    return batch;
}

Spool::Batch Spool::ReadSegment(Position from, uint64_t limit, size_t maxRows, size_t maxBytes,
                                bool longRow) const {
    Batch batch;
    batch.end = from;
    const fs::path path = SegmentPath(from.segment);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return batch;
    const uint64_t want =
        std::min<uint64_t>(limit - std::min(limit, from.offset), std::max<size_t>(maxBytes, 1));
    std::string data(want, '\0');
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, data.data() + got, want - got, static_cast<off_t>(from.offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    size_t cut = 0;
    // Counts whole rows and remembers where the last one ends. From offset 10, "ab\ncd" gives one
    // row, cut 3 and end 13; "cd" is read again later.
    for (size_t at = data.find('\n'); at != std::string::npos && batch.rows < maxRows;
         at = data.find('\n', at + 1)) {
        cut = at + 1;
        ++batch.rows;
    }
    // Applies only when the limit, not a short read, hid the newline, and only to a batch that is
    // still empty. Without it a row longer than maxBytes would block the queue.
    if (longRow && batch.rows == 0 && got == want && want < limit - from.offset) {
        // One row longer than maxBytes: read on to its end.
        std::string more(limit - from.offset - want, '\0');
        const ssize_t n = ::pread(fd, more.data(), more.size(), static_cast<off_t>(from.offset + want));
        if (n > 0) {
            data.append(more.data(), static_cast<size_t>(n));
            const size_t at = data.find('\n');
            if (at != std::string::npos) {
                cut = at + 1;
                batch.rows = 1;
            }
        }
    }
    ::close(fd);
    data.resize(cut);
    batch.body = std::move(data);
    batch.end = {from.segment, from.offset + cut};
    return batch;
}

bool Spool::Commit(Position end, std::string& error) {
    uint64_t firstSegment = 0;
    {
        std::lock_guard lock(m_mutex);
        firstSegment = m_cursor.segment;
    }
    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "%llu %llu\n", static_cast<unsigned long long>(end.segment),
                      static_cast<unsigned long long>(end.offset));
    // The cursor is written aside, synced and renamed over the old one, so a kill midway leaves
    // the old cursor readable instead of half a line.
    const fs::path temp = m_folder / "cursor.tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return error = Errno(temp.string()), false;
    const bool written = ::write(fd, text, static_cast<size_t>(length)) == length && ::fdatasync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (!written) return error = Errno(temp.string()), false;
    fs::rename(temp, m_folder / "cursor", ec);
    if (ec) return error = temp.string() + ": " + ec.message(), false;
    SyncFolder(m_folder);
    uint64_t freed = 0;
    for (uint64_t s = firstSegment; s < end.segment; ++s) {
        std::error_code sizeError;
        freed += fs::file_size(SegmentPath(s), sizeError);
        fs::remove(SegmentPath(s), sizeError);
    }
    std::lock_guard lock(m_mutex);
    // Bytes committed: the rest of the old cursor's segment, the segments between, and the new one's start.
    uint64_t committed = 0;
    if (end.segment == m_cursor.segment) {
        committed = end.offset - std::min(end.offset, m_cursor.offset);
    } else {
        // Takes off what was already committed in the old segment. From {3, 60} to {5, 20}, with
        // segments of 100 and 80 bytes freed: 180 - 60 + 20 = 140.
        committed = freed - std::min(freed, m_cursor.offset) + end.offset;
    }
    // Clamped, because an unsigned count going below zero would wrap and make the spool look full.
    m_pending -= std::min(m_pending, committed);
    m_cursor = end;
    return true;
}

uint64_t Spool::Pending() {
    std::lock_guard lock(m_mutex);
    return m_pending;
}

bool Spool::HasRoom(uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    return m_pending + m_waiting.size() + bytes <= m_limits.maxBytes;
}
