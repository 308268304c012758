#include "services/LineFile.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

LineFile::~LineFile() {
    Close();
}

void LineFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

fs::path LineFile::Path() const {
    return DataDir::Path() / m_relativePath;
}

bool LineFile::Write(std::string_view line) {
    fs::path path = Path();
    if (path != m_openPath) {
        Close();
        m_openPath = path;
        m_failed = false;
        std::string error;
        // Not through links: the data folder's files and folders are the game's own.
        const int fd =
            DataDir::OpenOwnFile(DataDir::Path(), m_relativePath, O_WRONLY | O_CREAT | O_APPEND, error);
        if (fd < 0 || !(m_file = ::fdopen(fd, "a"))) {
            if (fd >= 0) {
                error = std::strerror(errno);
                ::close(fd);
            }
            m_failed = true;
            if (DataDir::IsWritable()) // else the data folder has said so
                Log::Write("Cannot write " + path.string() + " (" + error + "); its lines are dropped");
        }
    }
    if (m_failed) return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), m_file) == line.size() &&
              std::fputc('\n', m_file) != EOF && std::fflush(m_file) == 0;
    if (!ok) {
        Log::Write("Cannot write " + path.string() + " (" + std::strerror(errno) +
                   "); its lines are dropped");
        Close();
        m_failed = true;
    }
    return ok;
}
