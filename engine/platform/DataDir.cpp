#include "engine/platform/DataDir.h"

#include "engine/platform/DataDirSync.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr const char* kLockFile = "arcpark.lock";

struct DataDirState {
    fs::path override;
    fs::path resolved;
    bool ready = false;
    bool writable = true;
    int lockFd = -1;
};
DataDirState& State() {
    // Made on the first call, so code that runs during static initialisation can use it too.
    static DataDirState state;
    return state;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

/// What a thing that is not a regular file is, for a message about an entry of the data folder.
std::string NotAFile(mode_t mode) {
    if (S_ISLNK(mode)) return "is a symbolic link, not a file of the game's own";
    if (S_ISDIR(mode)) return "is a folder, not a file of the game's own";
    if (S_ISFIFO(mode)) return "is a pipe, not a file of the game's own";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file of the game's own";
    if (S_ISSOCK(mode)) return "is a socket, not a file of the game's own";
    return "is not a regular file";
}

fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME falls through to the user database; if that has no absolute
    // folder either, the result is empty.
    if (home && home[0] == '/') return fs::path(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return {};
}
} // namespace

fs::path DataDir::DefaultPath() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "arcpark";
    fs::path home = HomeFolder();
    if (!home.empty()) return home / ".local" / "share" / "arcpark";
    std::error_code ec;
    return fs::current_path(ec) / "arcpark-data";
}

const fs::path& DataDir::Path() {
    DataDirState& s = State();
    if (!s.ready) {
        s.ready = true;
        s.resolved = s.override.empty() ? DefaultPath() : s.override;
        std::string error;
        // Only a folder that cannot be had is said here: in a read-only one the files already there
        // may still be written, and each store says what it cannot keep.
        s.writable = CreateDurably(s.resolved, error);
        // Said once here; the stores that write into the folder do not say it again.
        if (!s.writable)
            Log::Write("Data folder " + s.resolved.string() + " cannot be written (" + error +
                       "): progress will not be kept");
    }
    return s.resolved;
}

bool DataDir::IsWritable() {
    // Called for its effect: `writable` means nothing until the folder has been tried.
    Path();
    return State().writable;
}

void DataDir::Set(fs::path path) {
    DataDirState& s = State();
    std::error_code ec;
    // Made absolute now, so a later change of the working folder does not move the data.
    s.override = path.empty() ? fs::path() : fs::absolute(path, ec).lexically_normal();
    if (ec) s.override = path;
    // References handed out by Path stay valid, but show the new folder after its next call.
    s.ready = false;
}

bool DataDir::CreateDurably(const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;

    // Collect the missing folders from the top down, so each one's parent can be synced after it
    // is made: a new folder is only safe on disk once its entry in the parent is.
    std::vector<fs::path> missing;
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        // Looks at the entry itself, so a dangling link counts as existing and is reported as not
        // a folder, where following it would make it seem missing.
        if (fs::exists(fs::symlink_status(p, ec))) {
            if (!fs::is_directory(p, ec)) {
                error = p.string() + " exists and is not a folder";
                return false;
            }
            break;
        }
        missing.push_back(p);
        // The root is its own parent, so the loop would not end there by itself. A relative path
        // ends with an empty parent instead.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is let through because another process may have made the folder in the meantime;
        // the check after the loop settles whether it is one.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + it->string() + ": " + ErrnoText(errno);
            return false;
        }
        SyncDirectory(it->parent_path());
    }
    if (!fs::is_directory(dir, ec)) {
        error = dir.string() + " is not a folder";
        return false;
    }
    return true;
}

int DataDir::OpenOwnFolder(const fs::path& dir, const fs::path& relative, std::string& error) {
    int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        error = "cannot open " + dir.string() + ": " + ErrnoText(errno);
        return -1;
    }
    fs::path walked = dir;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") continue;
        walked /= part;
        if (::mkdirat(at, part.c_str(), 0700) == 0) ::fsync(at);
        int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(at);
        if (next < 0) {
            struct stat st {};
            if (::lstat(walked.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                error = walked.string() + (S_ISLNK(st.st_mode)
                                               ? " is a symbolic link, not a folder of the game's own"
                                               : " is not a folder");
            else
                error = "cannot open the folder " + walked.string() + ": " + ErrnoText(err);
            return -1;
        }
        at = next;
    }
    return at;
}

int DataDir::OpenOwnFileAt(int folder, const char* name, int flags, const fs::path& shownAs,
                           std::string& error) {
    // Not blocking: opening a pipe waits for its other end, and some devices act on open.
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
            error = shownAs.string() + " " + NotAFile(st.st_mode);
        else
            error = "cannot open " + shownAs.string() + ": " + ErrnoText(err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = shownAs.string() + " " + NotAFile(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Reads and writes of a regular file wait for the disk as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int DataDir::OpenOwnFile(const fs::path& dir, const fs::path& relative, int flags, std::string& error) {
    const fs::path file = dir / relative;
    if (!relative.has_filename()) {
        error = "cannot open " + file.string() + ": no file name";
        return -1;
    }
    const int at = OpenOwnFolder(dir, relative.parent_path(), error);
    if (at < 0) return -1;
    const int fd = OpenOwnFileAt(at, relative.filename().c_str(), flags, file, error);
    ::close(at);
    return fd;
}

std::optional<std::string> DataDir::ReadOwnFile(const fs::path& dir, const fs::path& relative,
                                                size_t maxBytes, std::string& error) {
    error.clear();
    struct stat st {};
    if (::lstat((dir / relative).c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
    const int fd = OpenOwnFile(dir, relative, O_RDONLY, error);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    if (::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = (dir / relative).string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return std::nullopt;
    }
    // Stops at the limit whatever the size said: the file may grow while it is read.
    bytes.resize(maxBytes + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + (dir / relative).string() + ": " + ErrnoText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) {
        error = (dir / relative).string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

uint64_t DataDir::SpareRoom(const fs::path& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0 || vfs.f_frsize == 0) return UINT64_MAX;
    const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return free > kSaveReserveBytes ? free - kSaveReserveBytes : 0;
}

bool DataDir::Lock(bool& running, std::string& error) {
    running = false;
    DataDirState& s = State();
    if (s.lockFd >= 0) return true;
    const fs::path& dir = Path();
    // Read-only is enough for the lock, so a read-only folder that has the file can still be held.
    int fd = OpenOwnFile(dir, kLockFile, O_RDWR | O_CREAT, error);
    if (fd < 0) {
        std::string again;
        fd = OpenOwnFile(dir, kLockFile, O_RDONLY, again);
    }
    if (fd < 0) return false;
    // One open file per process, shared by its forked copies, which the lock never stops.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        running = err == EWOULDBLOCK;
        error = running ? "another process holds " + (dir / kLockFile).string()
                        : "cannot lock " + (dir / kLockFile).string() + ": " + ErrnoText(err);
        return false;
    }
    s.lockFd = fd;
    return true;
}

void DataDir::Unlock() {
    DataDirState& s = State();
    if (s.lockFd < 0) return;
    ::close(s.lockFd);
    s.lockFd = -1;
}

bool DataDir::SyncDirectory(const fs::path& dir) {
    // An empty path is the parent of a bare relative name, and so means the working folder.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool DataDir::WriteFileAtomically(const fs::path& file, std::string_view contents, std::string& error) {
    fs::path temp = file;
    temp += ".tmp";
    // A link left at the temporary name is not written through; the rename replaces a link at
    // the file's own name rather than following it.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + temp.string() + ": " + ErrnoText(errno);
        return false;
    }
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot write " + temp.string() + ": " + ErrnoText(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = "cannot sync " + temp.string() + ": " + ErrnoText(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::close(fd);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file.string() + ": " + ErrnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    SyncDirectory(file.parent_path());
    DataDirSync::Changed();
    return true;
}
