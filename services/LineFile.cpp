/*
 * Moves lines to a file in two steps: Write appends to a waiting buffer on the main thread, and
 * WriteWaiting later swaps that buffer out and puts it on disk through WriteAll, which also drops
 * text when room is short and rotates a full file. The writer's `writing` lock guards this
 * deferred disk work and its `state` lock the shared strings; `writing` is taken first. Errors and
 * notes from the disk side wait in strings that the next Write logs.
 */
#include "services/LineFile.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "services/LineFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

LineFile::~LineFile() {
    LineFileWriter& writer = LineFileWriter::Instance();
    std::lock_guard writing(writer.writing);
    // The last lines need the descriptor still open, and the writer has to forget this file before
    // the object is gone.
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
    // Set even when the opening fails: Write opens again only if this is empty or the root
    // differs, so a failed file is not retried on each line.
    m_openPath = m_root / m_relativePath;
    m_failed = false;
    std::string error;
    // Not through links: the data folder's files and folders are the game's own.
    m_fd = DataDir::OpenOwnFile(DataDir::Path(), m_relativePath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                                error);
    if (m_fd >= 0) {
        struct stat st {};
        m_size = ::fstat(m_fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        return true;
    }
    m_failed = true;
    // A folder on the way that is not the game's fails every file in it the same way: said once.
    static std::set<std::string> said;
    // An error text that does not name the file itself is taken as a fault of a folder above it.
    // The set is shared by all line files, so a second file meeting the same text stays quiet.
    const bool folderFault = error.find(m_openPath.string()) == std::string::npos;
    if (DataDir::IsWritable() && (!folderFault || said.insert(error).second)) // else said already
        Log::Write(folderFault ? "Cannot write " + m_openPath.string() + " (" + error +
                                     "); its lines are dropped, and those of the other files there"
                               : error + "; its lines are dropped");
    return false;
}

void LineFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void LineFile::SayNote() {
    std::string note;
    {
        std::lock_guard state(LineFileWriter::Instance().state);
        note.swap(m_note);
    }
    if (!note.empty()) Log::Write(note);
}

void LineFile::Fail(const std::string& why) {
    Log::Write("Cannot write " + m_openPath.string() + " (" + why + "); its lines are dropped");
    m_failed = true;
}

bool LineFile::Write(std::string_view line) {
    LineFileWriter& writer = LineFileWriter::Instance();
    const fs::path& root = DataDir::Path();
    if (m_openPath.empty() || root.native() != m_root.native()) {
        // Another data folder: what waits belongs to the old file.
        std::lock_guard writing(writer.writing);
        WriteWaiting();
        Close();
        Open();
    }
    SayNote();
    if (!m_failed && writer.IsSynchronous()) {
        m_writeText.assign(line).push_back('\n');
        const bool written = WriteAll(m_writeText);
        SayNote();
        // WriteAll also returns true for text dropped for lack of room, so the flag tells whether
        // the line was really kept.
        if (written) return !m_roomShort;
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
    // The `state` lock is released by now; waiting for `writing` while holding it could deadlock
    // with WriteWaiting, which takes them the other way round.
    if (!error.empty()) {
        // The thread could not write the earlier lines; this one goes the same way.
        std::lock_guard writing(writer.writing);
        Fail(error);
        Close();
    }
    if (hurry) writer.Hurry();
    return error.empty() && !m_failed;
}

void LineFile::WriteWaiting() {
    LineFileWriter& writer = LineFileWriter::Instance();
    {
        std::lock_guard state(writer.state);
        if (m_waiting.empty()) return;
        m_writeText.clear();
        // Swapping keeps the lock short: the main thread can go on adding lines while the disk
        // write runs without it.
        m_writeText.swap(m_waiting);
    }
    if (m_fd < 0) return;                // the lines of a file that failed are dropped
    if (!WriteAll(m_writeText)) Close(); // the main thread says so at its next line
    m_writeText.clear();
}

bool LineFile::WriteAll(std::string_view text) {
    // The saves come first: below their reserve nothing more is put on the disk here.
    const bool roomShort = DataDir::SpareRoom(m_openPath.parent_path()) < text.size();
    if (roomShort != m_roomShort) {
        m_roomShort = roomShort;
        std::lock_guard state(LineFileWriter::Instance().state);
        m_note = roomShort ? "Analytics: the disk of " + m_openPath.string() +
                                 " is nearly full; its lines are dropped to leave the room to the saves"
                           : "Analytics: " + m_openPath.string() + " takes lines again";
    }
    if (roomShort) return true;
    // A file of 1,048,000 bytes facing 600 more would pass the limit of 1,048,576 and is rotated
    // first. An empty file is exempt, so a batch larger than the limit still goes out whole.
    if (m_size > 0 && m_size + text.size() > kRotateBytes && !Rotate()) return false;
    while (!text.empty()) {
        const ssize_t n = ::write(m_fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
            std::lock_guard state(LineFileWriter::Instance().state);
            m_error = why;
            return false;
        }
        // The disk may take less than asked: after 600 of 1000 bytes the loop goes on with the
        // other 400.
        text.remove_prefix(static_cast<size_t>(n));
        m_size += static_cast<uint64_t>(n);
    }
    return true;
}

bool LineFile::Rotate() {
    const fs::path relative(m_relativePath);
    std::string error;
    const int folder = DataDir::OpenOwnFolder(m_root, relative.parent_path(), error);
    bool ok = folder >= 0;
    const std::string name = relative.filename().string();
    const std::string older = name + ".1";
    // A rename replaces whatever is at the older name without following it.
    if (ok && ::renameat(folder, name.c_str(), folder, older.c_str()) != 0) {
        error = "cannot rename it to " + older + ": " + std::strerror(errno);
        ok = false;
    }
    // The old descriptor still points at the renamed file, so it is closed and the name opened
    // anew. If that fails, `m_fd` is negative and a later Close has nothing to close.
    if (ok) {
        ::close(m_fd);
        m_fd = DataDir::OpenOwnFileAt(folder, name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                                      m_openPath, error);
        ok = m_fd >= 0;
        m_size = 0;
    }
    if (folder >= 0) ::close(folder);
    if (!ok) {
        std::lock_guard state(LineFileWriter::Instance().state);
        m_error = error;
    }
    return ok;
}
