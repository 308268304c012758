#include "engine/platform/EventQueue.h"

#include "engine/platform/DataDir.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/uio.h>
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

std::string ReadFrom(const fs::path& path, uint64_t offset) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
    }
    if (!OpenSegment(newest + 1)) error = SegmentPath(newest + 1).string() + ": " + std::strerror(errno);
}

EventQueue::~EventQueue() {
    if (m_fd >= 0) ::close(m_fd);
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
    int fd = ::open(SegmentPath(segment).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    m_segment = segment;
    m_segmentLines = 0;
    return true;
}

bool EventQueue::Append(std::string_view line) {
    if (m_fd < 0) return false;
    if (m_segmentLines >= m_limits.segmentLines && !OpenSegment(m_segment + 1)) return false;
    // One system call for the line and its newline: the reader never sees the line without it
    // once the call has returned, and a kill cannot split them.
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
    const ssize_t want = static_cast<ssize_t>(line.size() + 1);
    ssize_t written = ::writev(m_fd, parts, 2);
    if (written != want) return false;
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
