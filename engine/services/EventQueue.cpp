#include "engine/services/EventQueue.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/PlatformInfo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCursorFile = "cursor";
constexpr const char* kCursorTemp = "cursor.tmp";
constexpr const char* kPreparedFile = "next.tmp";

bool ParseSegmentName(std::string_view name, uint64_t& segment) {
    // "q-0000000001.jsonl"
    if (name.size() < 9 || !name.starts_with("q-") || !name.ends_with(".jsonl")) return false;
    const char* first = name.data() + 2;
    const char* last = name.data() + name.size() - 6;
    auto [end, ec] = std::from_chars(first, last, segment);
    return ec == std::errc() && end == last;
}

/// The first mapping of a segment; it doubles when the lines outgrow it.
constexpr size_t kFirstMapBytes = 1 << 20;
/// The room of a segment made ready ahead.
constexpr size_t kPreparedBytes = 1 << 20;
/// What a file is read in.
constexpr size_t kChunkBytes = 64 * 1024;

/// What a segment's room is written with, a piece at a time.
const std::string& Zeros() {
    static const std::string zeros(kChunkBytes, '\0');
    return zeros;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct Scan {
    uint64_t end = 0;     ///< just past the last whole line taken
    uint64_t textEnd = 0; ///< the first zero byte, or the end of the file
    bool stopped = false; ///< the visitor would not take a line
};

/// Hands each whole line of `fd` from `offset` on, up to the first zero byte (the room of a
/// segment being written), to `visit(line, tooLong)`, without its newline. A line longer than
/// `kMaxLineBytes` comes as empty with `tooLong`. `visit` returns false to leave that line and
/// stop. Reads a piece at a time: whatever the file's size, memory stays small.
template <class Visit> Scan ScanLines(int fd, uint64_t offset, Visit&& visit) {
    Scan scan;
    scan.end = offset;
    std::string chunk(kChunkBytes, '\0');
    std::string partial;
    bool tooLong = false;
    uint64_t at = offset;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::string_view got(chunk.data(), static_cast<size_t>(n));
        const size_t zero = got.find('\0');
        const bool last = zero != std::string_view::npos;
        if (last) got = got.substr(0, zero);
        size_t start = 0;
        for (size_t newline; (newline = got.find('\n', start)) != std::string_view::npos;
             start = newline + 1) {
            std::string_view piece = got.substr(start, newline - start);
            std::string_view line = piece;
            if (!partial.empty() || tooLong) {
                if (!tooLong && partial.size() + piece.size() <= EventQueue::kMaxLineBytes) {
                    partial.append(piece);
                } else {
                    tooLong = true;
                }
                line = tooLong ? std::string_view() : std::string_view(partial);
            } else if (piece.size() > EventQueue::kMaxLineBytes) {
                tooLong = true;
                line = {};
            }
            if (!visit(line, tooLong)) {
                scan.stopped = true;
                return scan;
            }
            scan.end = at + newline + 1;
            partial.clear();
            tooLong = false;
        }
        const std::string_view rest = got.substr(start);
        if (!tooLong && partial.size() + rest.size() <= EventQueue::kMaxLineBytes)
            partial.append(rest);
        else
            tooLong = true;
        at += got.size();
        if (last) break;
    }
    scan.textEnd = at;
    return scan;
}

/// The end of a segment's text, and how many whole lines it holds.
Scan Measure(int fd, size_t& lines) {
    lines = 0;
    return ScanLines(fd, 0, [&lines](std::string_view, bool) {
        ++lines;
        return true;
    });
}

} // namespace

EventQueue::EventQueue(fs::path folder, Limits limits, std::string& error)
    : m_folder(std::move(folder)), m_limits(limits) {
    m_limits.segmentLines = std::max<size_t>(1, m_limits.segmentLines);
    m_dir = DataDir::OpenOwnFolder(m_folder.parent_path(), m_folder.filename(), error);
    if (m_dir < 0) return;
    {
        std::string why;
        Fd in{DataDir::OpenOwnFileAt(m_dir, kCursorFile, O_RDONLY, m_folder / kCursorFile, why)};
        struct stat st {};
        if (in.fd < 0 && ::fstatat(m_dir, kCursorFile, &st, AT_SYMLINK_NOFOLLOW) == 0)
            Log::Write("Analytics: " + why + "; delivering from the oldest row kept");
        char text[128] = {};
        const ssize_t n = in.fd >= 0 ? ::pread(in.fd, text, sizeof text - 1, 0) : -1;
        unsigned long long segment = 0, offset = 0, dropped = 0;
        if (n > 0 && std::sscanf(text, "%llu %llu %llu", &segment, &offset, &dropped) == 3) {
            m_cursor = {segment, offset};
            m_dropped = dropped;
        }
    }
    {
        // The writer's next segment is made ready afresh; anything else at its name goes first.
        struct stat st {};
        if (::fstatat(m_dir, kPreparedFile, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
            const bool gone = ::unlinkat(m_dir, kPreparedFile, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0;
            Log::Write("Analytics: " + (m_folder / kPreparedFile).string() +
                       " is not a file of the game's own; " +
                       (gone ? "removed it" : "no segment is made ready ahead while it is there"));
        }
    }
    uint64_t highest = 0;
    std::vector<std::string> foreign;
    std::vector<uint64_t> segments = Segments(&highest, &foreign);
    for (const std::string& name : foreign)
        Log::Write("Analytics: " + (m_folder / name).string() +
                   " is not a file of the game's own; passed over");
    uint64_t newest = std::max(highest, m_cursor.segment);
    if (!segments.empty() && segments.back() == newest) {
        // Go on filling the last segment of an earlier run, unless it is full or ends in half a line.
        Fd in{OpenForReading(newest)};
        size_t lines = 0;
        const Scan scan = in.fd >= 0 ? Measure(in.fd, lines) : Scan{};
        if (in.fd >= 0 && scan.end == scan.textEnd && lines < m_limits.segmentLines && OpenSegment(newest)) {
            m_segmentLines = lines;
            return;
        }
        // Not filled on: cut to its text, so that only the reader's half line is left of it.
        struct stat info {};
        if (in.fd >= 0 && ::fstat(in.fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > scan.textEnd) {
            std::string why;
            Fd cut{DataDir::OpenOwnFileAt(m_dir, SegmentName(newest).c_str(), O_WRONLY, SegmentPath(newest),
                                          why)};
            if (cut.fd >= 0) {
                [[maybe_unused]] const int done = ::ftruncate(cut.fd, static_cast<off_t>(scan.textEnd));
            }
        }
    }
    // A foreign thing at the next name is passed over, a few times at most.
    for (uint64_t next = newest + 1; next <= newest + 4; ++next) {
        if (OpenSegment(next)) return;
    }
    error = m_writeError;
}

EventQueue::~EventQueue() {
    CloseSegment();
    if (m_dir >= 0) ::close(m_dir);
}

std::string EventQueue::SegmentName(uint64_t segment) const {
    char name[32];
    std::snprintf(name, sizeof name, "q-%010llu.jsonl", static_cast<unsigned long long>(segment));
    return name;
}

fs::path EventQueue::SegmentPath(uint64_t segment) const {
    return m_folder / SegmentName(segment);
}

std::vector<uint64_t> EventQueue::Segments(uint64_t* highest, std::vector<std::string>* foreign) const {
    std::vector<uint64_t> out;
    if (highest) *highest = 0;
    const int copy = ::dup(m_dir);
    if (copy < 0) return out;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return out;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        uint64_t segment = 0;
        if (!ParseSegmentName(entry->d_name, segment)) continue;
        if (highest) *highest = std::max(*highest, segment);
        struct stat st {};
        if (::fstatat(m_dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            out.push_back(segment);
        else if (foreign)
            foreign->emplace_back(entry->d_name);
    }
    ::closedir(listing);
    std::sort(out.begin(), out.end());
    return out;
}

int EventQueue::OpenForReading(uint64_t segment) const {
    std::string error;
    return DataDir::OpenOwnFileAt(m_dir, SegmentName(segment).c_str(), O_RDONLY, SegmentPath(segment), error);
}

bool EventQueue::OpenSegment(uint64_t segment) {
    const std::string name = SegmentName(segment);
    // A segment made ready ahead has its room already: the writer pays a rename.
    bool prepared = false;
    {
        std::lock_guard lock(m_preparedMutex);
        if (m_prepared) {
            prepared = ::renameat(m_dir, kPreparedFile, m_dir, name.c_str()) == 0;
            m_prepared = false;
        }
    }
    std::string error;
    int fd = DataDir::OpenOwnFileAt(m_dir, name.c_str(), O_RDWR | O_CREAT, SegmentPath(segment), error);
    if (fd < 0) {
        m_writeError = error;
        return false;
    }
    CloseSegment();
    m_fd = fd;
    m_segment = segment;
    m_segmentLines = 0;
    struct stat info {};
    m_used = ::fstat(fd, &info) == 0 && !prepared ? static_cast<size_t>(info.st_size) : 0;
    if (m_used > 0) {
        // A run that was killed left the room of its mapping: the text ends at the first zero.
        size_t lines = 0;
        const size_t text = static_cast<size_t>(Measure(fd, lines).textEnd);
        if (text < m_used && ::ftruncate(fd, static_cast<off_t>(text)) == 0) m_used = text;
    }
    // Without the mapping lines are written one by one, as they are on any failure below (and
    // where files are copies in memory, the browser's).
    if (PlatformInfo::MapsFiles()) Reserve(prepared ? kPreparedBytes : kFirstMapBytes);
    return true;
}

void EventQueue::PrepareSegment() {
    if (!PlatformInfo::MapsFiles()) return; // lines are written one by one there
    {
        std::lock_guard lock(m_preparedMutex);
        if (m_prepared) return;
    }
    // Room ahead is the first thing to go when the disk fills: the saves need it more.
    if (DataDir::SpareRoom(m_folder) < kPreparedBytes) return;
    // Made afresh, never through whatever is at the name.
    ::unlinkat(m_dir, kPreparedFile, 0);
    std::string error;
    Fd out{DataDir::OpenOwnFileAt(m_dir, kPreparedFile, O_WRONLY | O_CREAT | O_EXCL, m_folder / kPreparedFile,
                                  error)};
    if (out.fd < 0) return;
    const std::string& zeros = Zeros();
    bool written = true;
    for (size_t at = 0; at < kPreparedBytes && written; at += zeros.size())
        written = ::pwrite(out.fd, zeros.data(), zeros.size(), static_cast<off_t>(at)) ==
                  static_cast<ssize_t>(zeros.size());
    if (!written) {
        ::unlinkat(m_dir, kPreparedFile, 0);
        return;
    }
    std::lock_guard lock(m_preparedMutex);
    m_prepared = true;
}

void EventQueue::CloseSegment() {
    if (m_fd < 0) return;
    if (m_map) {
        ::munmap(m_map, m_mapBytes);
        m_map = nullptr;
        m_mapBytes = 0;
        // Done with: the room goes, the file is its text (a zero tail left reads as the end anyway).
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, static_cast<off_t>(m_used));
    }
    ::close(m_fd);
    m_fd = -1;
}

bool EventQueue::Reserve(size_t bytes) {
    if (m_map && m_used + bytes <= m_mapBytes) return true;
    size_t size = std::max(kFirstMapBytes, m_mapBytes);
    while (size < m_used + bytes)
        size *= 2;
    if (m_map) {
        ::munmap(m_map, m_mapBytes);
        m_map = nullptr;
    }
    // The room is written as zeros now: a full disk says so here, not with a fault when a page is
    // written, and the pages are in the file cache before a line lands on them.
    const std::string& zeros = Zeros();
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) return false;
    const size_t have = static_cast<size_t>(info.st_size);
    if (size > have && DataDir::SpareRoom(m_folder) < size - have) {
        m_writeError = "no room on the disk beside the saves";
        return false;
    }
    for (size_t at = have; at < size;) {
        const size_t n = std::min(zeros.size(), size - at);
        if (::pwrite(m_fd, zeros.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) {
            m_writeError = std::string("the disk refused the room: ") + std::strerror(errno);
            // What was written of the room goes again: only text is kept.
            [[maybe_unused]] const int cut = ::ftruncate(m_fd, static_cast<off_t>(std::max(m_used, have)));
            return false;
        }
        at += n;
    }
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED) return false;
    m_map = static_cast<char*>(map);
    m_mapBytes = size;
    return true;
}

bool EventQueue::Append(std::string_view line) {
    if (m_fd < 0) return false;
    if (m_segmentLines >= m_limits.segmentLines && !OpenSegment(m_segment + 1)) return false;
    if (m_map && Reserve(line.size() + 1)) {
        // The newline last: a reader takes a line only up to the first zero, so never half of one.
        std::memcpy(m_map + m_used, line.data(), line.size());
        std::atomic_thread_fence(std::memory_order_release); // seen by the sender thread
        m_map[m_used + line.size()] = '\n';
        m_used += line.size() + 1;
        ++m_segmentLines;
        return true;
    }
    if (m_map) return false; // the disk has no room for the mapping to grow
    if (DataDir::SpareRoom(m_folder) < line.size() + 1) {
        m_writeError = "no room on the disk beside the saves";
        return false;
    }
    // One system call for the line and its newline: the reader never sees the line without it
    // once the call has returned, and a kill cannot split them.
    m_lineText.assign(line).push_back('\n');
    const ssize_t written = ::pwrite(m_fd, m_lineText.data(), m_lineText.size(), static_cast<off_t>(m_used));
    if (written != static_cast<ssize_t>(m_lineText.size())) {
        m_writeError = written < 0 ? std::string("the disk refused it: ") + std::strerror(errno)
                                   : std::string("the disk took only part of it");
        return false;
    }
    m_used += line.size() + 1;
    ++m_segmentLines;
    return true;
}

EventQueue::Batch EventQueue::Peek(size_t maxLines) {
    std::lock_guard lock(m_mutex);
    Batch batch;
    std::vector<uint64_t> segments = Segments();
    auto it = std::lower_bound(segments.begin(), segments.end(), m_cursor.segment);
    Position at = m_cursor;
    if (it == segments.end()) {
        batch.end = at;
        return batch;
    }
    for (; it != segments.end(); ++it) {
        if (*it != at.segment) at = {*it, 0};
        const bool newest = std::next(it) == segments.end();
        Fd in{OpenForReading(*it)};
        if (in.fd < 0) {
            if (newest) break;
            continue; // gone or not a file of the queue's: passed over
        }
        const Scan scan = ScanLines(in.fd, at.offset, [&](std::string_view line, bool tooLong) {
            if (batch.lines.size() >= maxLines) return false;
            if (!tooLong && nlohmann::json::accept(line))
                batch.lines.emplace_back(line);
            else if (tooLong || !line.empty())
                ++m_dropped;
            return true;
        });
        at.offset = scan.end;
        if (scan.stopped) {
            batch.more = true;
            break;
        }
        if (scan.textEnd > scan.end) {
            // Half a line: still being written in the newest segment, else left by a crash.
            if (newest) break;
            ++m_dropped;
            at.offset = scan.textEnd;
        }
        if (newest) break;
        if (batch.lines.size() >= maxLines) {
            batch.more = true;
            break;
        }
    }
    batch.end = at;
    return batch;
}

void EventQueue::Commit(const Position& end) {
    std::lock_guard lock(m_mutex);
    m_cursor = end;
    for (uint64_t segment : Segments())
        if (segment < end.segment) ::unlinkat(m_dir, SegmentName(segment).c_str(), 0);
    SaveCursor();
}

uint64_t EventQueue::DropOverflow() {
    std::lock_guard lock(m_mutex);
    std::vector<uint64_t> segments = Segments();
    std::erase_if(segments, [&](uint64_t s) { return s < m_cursor.segment; });
    // Every segment but the newest is full, so whole segments count the lines waiting.
    const size_t keep = (m_limits.capacity + m_limits.segmentLines - 1) / m_limits.segmentLines + 1;
    uint64_t bytes = 0;
    std::vector<uint64_t> sizes;
    for (uint64_t segment : segments) {
        struct stat st {};
        const uint64_t size = ::fstatat(m_dir, SegmentName(segment).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                                  ? static_cast<uint64_t>(st.st_size)
                                  : 0;
        sizes.push_back(size);
        bytes += size;
    }
    uint64_t dropped = 0;
    size_t first = 0;
    while (segments.size() - first > 1 && (segments.size() - first > keep || bytes > m_limits.maxBytes)) {
        const uint64_t oldest = segments[first];
        const uint64_t from = oldest == m_cursor.segment ? m_cursor.offset : 0;
        Fd in{OpenForReading(oldest)};
        size_t lines = 0;
        if (in.fd >= 0)
            ScanLines(in.fd, from, [&lines](std::string_view, bool) {
                ++lines;
                return true;
            });
        dropped += lines;
        ::unlinkat(m_dir, SegmentName(oldest).c_str(), 0);
        bytes -= sizes[first];
        ++first;
        m_cursor = {segments[first], 0};
    }
    if (dropped > 0 || first > 0) {
        m_dropped += dropped;
        SaveCursor();
    }
    return dropped;
}

uint64_t EventQueue::Dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void EventQueue::SaveCursor() {
    // Replaced by a rename: a kill leaves the old cursor or the new one, never half of one. At
    // worst lines already delivered are sent again, which the store takes once. Made afresh, never
    // through whatever is at the temporary name.
    char text[96];
    const int size = std::snprintf(
        text, sizeof text, "%llu %llu %llu\n", static_cast<unsigned long long>(m_cursor.segment),
        static_cast<unsigned long long>(m_cursor.offset), static_cast<unsigned long long>(m_dropped));
    ::unlinkat(m_dir, kCursorTemp, 0);
    std::string error;
    Fd out{DataDir::OpenOwnFileAt(m_dir, kCursorTemp, O_WRONLY | O_CREAT | O_EXCL, m_folder / kCursorTemp,
                                  error)};
    if (out.fd < 0) return;
    if (::write(out.fd, text, static_cast<size_t>(size)) != size) return;
    ::renameat(m_dir, kCursorTemp, m_dir, kCursorFile);
}
