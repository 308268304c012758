/*
 * Collects lines in memory and writes them to an append-only descriptor. With the writer's thread
 * in use, Write adds to m_waiting, and WriteWaiting later swaps that text out and hands it to
 * WriteAll. A failed background write leaves its reason in m_error and closes the descriptor; the
 * next Write logs it and marks the file failed. Code that needs both locks takes writing before
 * state, since the reverse order could deadlock with the writer's thread.
 */
#include "services/LineFile.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "services/LineFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

LineFile::~LineFile() {
    LineFileWriter& writer = LineFileWriter::Instance();
    // Held to the end, so the writer's thread cannot use this object between the last write and
    // its removal from the list.
    std::lock_guard writing(writer.writing);
    WriteWaiting();
    writer.Remove(*this);
    Close();
}

void LineFile::FlushAll() {
    LineFileWriter::Instance().FlushAll();
}

fs::path LineFile::Path() const {
    return DataDir::Path() / m_relativePath;
}

bool LineFile::Open() {
    m_root = DataDir::Path();
    m_openPath = m_root / m_relativePath;
    m_failed = false;
    std::string error;
    // Not through links: the data folder's files and folders are the game's own.
    m_fd = DataDir::OpenOwnFile(DataDir::Path(), m_relativePath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                                error);
    if (m_fd >= 0) return true;
    m_failed = true;
    if (DataDir::IsWritable()) // else the data folder has said so
        Log::Write("Cannot write " + m_openPath.string() + " (" + error + "); its lines are dropped");
    return false;
}

void LineFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void LineFile::Fail(const std::string& why) {
    Log::Write("Cannot write " + m_openPath.string() + " (" + why + "); its lines are dropped");
    m_failed = true;
}

bool LineFile::Write(std::string_view line) {
    LineFileWriter& writer = LineFileWriter::Instance();
    const fs::path& root = DataDir::Path();
    // m_openPath is empty before the first line. A failed open fills it too, so opening is not
    // tried again for each line.
    if (m_openPath.empty() || root.native() != m_root.native()) {
        // Another data folder: what waits belongs to the old file.
        std::lock_guard writing(writer.writing);
        WriteWaiting();
        Close();
        Open();
    }
    if (!m_failed && writer.IsSynchronous()) {
        m_writeText.assign(line).push_back('\n');
        if (WriteAll(m_writeText)) return true;
        Fail(m_error);
        Close();
        return false;
    }
    std::string error;
    bool hurry = false;
    {
        std::lock_guard state(writer.state);
        error = std::move(m_error);
        m_error.clear();
        if (error.empty() && !m_failed) {
            m_waiting.append(line).push_back('\n');
            if (!m_listed) writer.Add(*this);
            hurry = m_waiting.size() >= LineFileWriter::kUrgentBytes;
        }
    }
    if (!error.empty()) {
        // The thread could not write the earlier lines; this one goes the same way.
        std::lock_guard writing(writer.writing);
        Fail(error);
        Close();
    }
    // Called after the block above has released state: Hurry locks that mutex itself, and it is
    // not recursive.
    if (hurry) writer.Hurry();
    return error.empty() && !m_failed;
}

void LineFile::WriteWaiting() {
    LineFileWriter& writer = LineFileWriter::Instance();
    {
        std::lock_guard state(writer.state);
        if (m_waiting.empty()) return;
        m_writeText.clear();
        // Swapped under the lock but written outside it, so Write can go on adding lines during a
        // slow disk write.
        m_writeText.swap(m_waiting);
    }
    if (m_fd < 0) return;                // the lines of a file that failed are dropped
    if (!WriteAll(m_writeText)) Close(); // the main thread says so at its next line
    m_writeText.clear();
}

bool LineFile::WriteAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(m_fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
            std::lock_guard state(LineFileWriter::Instance().state);
            m_error = why;
            return false;
        }
        // A write may take just part of the text: of 100 bytes with 60 written, the loop goes on
        // with the last 40.
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
