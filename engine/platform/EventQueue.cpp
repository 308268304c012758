#include "engine/platform/EventQueue.h"

#include "engine/platform/DataDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCursorFile = "cursor";

bool ParseSegmentName(const std::string& name, uint64_t& segment) {
    // "q-0000000001.jsonl"
    if (name.size() < 9 || name.rfind("q-", 0) != 0 || !name.ends_with(".jsonl")) return false;
    const char* first = name.data() + 2;
    const char* last = name.data() + name.size() - 6;
    auto [end, ec] = std::from_chars(first, last, segment);
    return ec == std::errc() && end == last;
}

/// The text of a segment from `offset` on, up to its first zero byte: the room of the segment
/// being written is zeros.
std::string ReadFrom(const fs::path& path, uint64_t offset) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(offset));
    std::string text;
    std::string chunk(64 * 1024, '\0');
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const std::string_view got(chunk.data(), static_cast<size_t>(in.gcount()));
        const size_t zero = got.find('\0');
        text.append(got.substr(0, zero));
        if (zero != std::string_view::npos) break;
    }
    return text;
}

/// The first mapping of a segment; it doubles when the lines outgrow it.
constexpr size_t kFirstMapBytes = 1 << 20;
/// The room of a segment made ready ahead: 5000 typical rows.
[[maybe_unused]] constexpr size_t kPreparedBytes = 4 << 20;
constexpr const char* kPreparedFile = "next.tmp";

/// What a segment's room is written with, a piece at a time.
const std::string& Zeros() {
    static const std::string zeros(64 * 1024, '\0');
    return zeros;
}

size_t CountLines(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

EventQueue::EventQueue(fs::path folder, Limits limits, std::string& error)
    : m_folder(std::move(folder)), m_limits(limits) {
    m_limits.segmentLines = std::max<size_t>(1, m_limits.segmentLines);
    if (!DataDir::CreateDurably(m_folder, error)) return;
    {
        std::ifstream in(m_folder / kCursorFile);
        unsigned long long segment = 0, offset = 0, dropped = 0;
        if (in >> segment >> offset >> dropped) {
            m_cursor = {segment, offset};
            m_dropped = dropped;
        }
    }
    std::vector<uint64_t> segments = Segments();
    uint64_t newest = std::max(segments.empty() ? 0 : segments.back(), m_cursor.segment);
    if (!segments.empty() && segments.back() == newest) {
        // Go on filling the last segment of an earlier run, unless it is full or ends in half a line.
        std::string text = ReadFrom(SegmentPath(newest), 0);
        const size_t lines = CountLines(text);
        if ((text.empty() || text.back() == '\n') && lines < m_limits.segmentLines && OpenSegment(newest)) {
            m_segmentLines = lines;
            return;
        }
        // Not filled on: cut to its text, so that only the reader's half line is left of it.
        std::error_code ec;
        if (fs::file_size(SegmentPath(newest), ec) > text.size())
            fs::resize_file(SegmentPath(newest), text.size(), ec);
    }
    if (!OpenSegment(newest + 1)) error = SegmentPath(newest + 1).string() + ": " + std::strerror(errno);
}

EventQueue::~EventQueue() {
    CloseSegment();
}

fs::path EventQueue::SegmentPath(uint64_t segment) const {
    char name[32];
    std::snprintf(name, sizeof name, "q-%010llu.jsonl", static_cast<unsigned long long>(segment));
    return m_folder / name;
}

std::vector<uint64_t> EventQueue::Segments() const {
    std::vector<uint64_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        uint64_t segment = 0;
        if (ParseSegmentName(entry.path().filename().string(), segment)) out.push_back(segment);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool EventQueue::OpenSegment(uint64_t segment) {
    // A segment made ready ahead has its room already: the writer pays a rename.
    bool prepared = false;
    {
        std::lock_guard lock(m_preparedMutex);
        if (m_prepared) {
            std::error_code ec;
            fs::rename(m_folder / kPreparedFile, SegmentPath(segment), ec);
            prepared = !ec;
            m_prepared = false;
        }
    }
    int fd = ::open(SegmentPath(segment).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    CloseSegment();
    m_fd = fd;
    m_segment = segment;
    m_segmentLines = 0;
    struct stat info {};
    m_used = ::fstat(fd, &info) == 0 && !prepared ? static_cast<size_t>(info.st_size) : 0;
    if (m_used > 0) {
        // A run that was killed left the room of its mapping: the text ends at the first zero.
        const size_t text = ReadFrom(SegmentPath(segment), 0).size();
        if (text < m_used && ::ftruncate(fd, static_cast<off_t>(text)) == 0) m_used = text;
    }
#if !defined(__EMSCRIPTEN__) // the page's files are copies in memory: lines go through write there
    // Without the mapping lines are written one by one, as they are on any failure below.
    Reserve(prepared ? kPreparedBytes : kFirstMapBytes);
#endif
    return true;
}

void EventQueue::PrepareSegment() {
#if !defined(__EMSCRIPTEN__)
    {
        std::lock_guard lock(m_preparedMutex);
        if (m_prepared) return;
    }
    const fs::path path = m_folder / kPreparedFile;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string& zeros = Zeros();
    bool written = true;
    for (size_t at = 0; at < kPreparedBytes && written; at += zeros.size())
        written = ::pwrite(fd, zeros.data(), zeros.size(), static_cast<off_t>(at)) ==
                  static_cast<ssize_t>(zeros.size());
    ::close(fd);
    std::lock_guard lock(m_preparedMutex);
    m_prepared = written;
#endif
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
    for (size_t at = static_cast<size_t>(info.st_size); at < size;) {
        const size_t n = std::min(zeros.size(), size - at);
        if (::pwrite(m_fd, zeros.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) return false;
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
    // One system call for the line and its newline: the reader never sees the line without it
    // once the call has returned, and a kill cannot split them.
    m_lineText.assign(line).push_back('\n');
    const ssize_t written = ::pwrite(m_fd, m_lineText.data(), m_lineText.size(), static_cast<off_t>(m_used));
    if (written != static_cast<ssize_t>(m_lineText.size())) return false;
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
    if (*it != at.segment) at = {*it, 0};
    for (; it != segments.end(); ++it) {
        if (*it != at.segment) at = {*it, 0};
        const bool newest = std::next(it) == segments.end();
        std::string text = ReadFrom(SegmentPath(*it), at.offset);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                // Half a line: still being written in the newest segment, else left by a crash.
                if (newest) break;
                ++m_dropped;
                at.offset += text.size() - start;
                break;
            }
            if (batch.lines.size() >= maxLines) {
                batch.more = true;
                break;
            }
            std::string_view line(text.data() + start, end - start);
            if (nlohmann::json::accept(line))
                batch.lines.emplace_back(line);
            else if (!line.empty())
                ++m_dropped;
            at.offset += end + 1 - start;
            start = end + 1;
        }
        if (batch.more || newest) break;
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
    std::error_code ec;
    for (uint64_t segment : Segments())
        if (segment < end.segment) fs::remove(SegmentPath(segment), ec);
    SaveCursor();
}

uint64_t EventQueue::DropOverflow() {
    std::lock_guard lock(m_mutex);
    std::vector<uint64_t> segments = Segments();
    std::erase_if(segments, [&](uint64_t s) { return s < m_cursor.segment; });
    // Every segment but the newest is full, so whole segments count the lines waiting.
    const size_t keep = (m_limits.capacity + m_limits.segmentLines - 1) / m_limits.segmentLines + 1;
    uint64_t dropped = 0;
    std::error_code ec;
    while (segments.size() > keep) {
        const uint64_t oldest = segments.front();
        const uint64_t from = oldest == m_cursor.segment ? m_cursor.offset : 0;
        dropped += CountLines(ReadFrom(SegmentPath(oldest), from));
        fs::remove(SegmentPath(oldest), ec);
        segments.erase(segments.begin());
        m_cursor = {segments.front(), 0};
    }
    if (dropped > 0) {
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
    // worst lines already delivered are sent again, which the store takes once.
    const fs::path path = m_folder / kCursorFile;
    const fs::path temp = m_folder / "cursor.tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << m_cursor.segment << ' ' << m_cursor.offset << ' ' << m_dropped << '\n';
        if (!out) return;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
}
