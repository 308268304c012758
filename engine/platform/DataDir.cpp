/*
 * Finds the folder for the game's data, creates it, and writes files in ways meant to outlast a
 * crash or power cut. The folder is worked out at first use and kept in one shared state; `Set`
 * marks that state stale, and the next `Path` call works it out again. Files and new folders
 * become durable in two steps: the thing itself is made, then the folder that holds its entry is
 * synced. Failures come back as return values, mostly with a message, not as exceptions from the
 * system calls.
 */
#include "engine/platform/DataDir.h"

#include "engine/platform/StoreDiskSync.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct DataDirState {
    fs::path override;
    fs::path resolved;
    // False until Path has picked the folder and tried to create it.
    bool ready = false;
    bool writable = true;
};
DataDirState& State() {
    // Made on the first call, so code that runs during static initialisation can use it too.
    static DataDirState state;
    return state;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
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
        // The outcome is kept even when it is bad: a folder that could not be made is not tried
        // again until Set is called.
        s.ready = true;
        s.resolved = s.override.empty() ? DefaultPath() : s.override;
        std::string error;
        s.writable = CreateDurably(s.resolved, error);
        // CreateDurably also succeeds for a folder that was there before, whose rights may not
        // allow writing. Adding files needs both write and search permission.
        if (s.writable && ::access(s.resolved.c_str(), W_OK | X_OK) != 0) {
            s.writable = false;
            error = ErrnoText(errno);
        }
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

int DataDir::OpenOwnFile(const fs::path& dir, const fs::path& relative, int flags, std::string& error) {
    // Each level below is opened relative to the handle of the level above with O_NOFOLLOW, so
    // links under `dir` are refused, while `dir` itself may be a link. On success the caller owns
    // the returned descriptor and must close it.
    int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        error = "cannot open " + dir.string() + ": " + ErrnoText(errno);
        return -1;
    }
    fs::path walked = dir;
    std::vector<fs::path> parts(relative.begin(), relative.end());
    // Stops before the last part, which is the file. Writing `i + 1 <` also copes with an empty
    // list, where `size() - 1` would wrap round.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        walked /= parts[i];
        // Failure is not checked here because the folder usually exists; the openat below decides.
        // The parent is synced only when an entry was added.
        if (::mkdirat(at, parts[i].c_str(), 0700) == 0) ::fsync(at);
        int next = ::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before `close`, which can change errno.
        const int err = errno;
        ::close(at);
        if (next < 0) {
            // For a link, O_DIRECTORY with O_NOFOLLOW can fail with ENOTDIR, the same as for a
            // plain file, so lstat finds out which it was.
            struct stat st {};
            error = ::lstat(walked.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                        ? walked.string() + " is a symbolic link, not a folder of the game's own"
                        : "cannot open the folder " + walked.string() + ": " + ErrnoText(err);
            return -1;
        }
        at = next;
    }
    const fs::path file = dir / relative;
    int fd = parts.empty() ? -1 : ::openat(at, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int err = parts.empty() ? ENOENT : errno;
    ::close(at);
    if (fd < 0)
        error = err == ELOOP ? file.string() + " is a symbolic link, not a file of the game's own"
                             : "cannot open " + file.string() + ": " + ErrnoText(err);
    return fd;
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
    // The temporary file sits beside the real one because a rename works only within one file
    // system.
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
        // A write may take only part: if 4096 of 10000 bytes go out, the next turn starts at byte
        // 4096 with 5904 left. EINTR means nothing was written, so the same piece is tried again.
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
    // Must come before the rename: otherwise a power cut could leave the new name on a file whose
    // contents never reached the disk.
    if (::fsync(fd) != 0) {
        error = "cannot sync " + temp.string() + ": " + ErrnoText(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::close(fd);
    // Replaces the old file in one step, so a reader finds either the old contents or the new,
    // whole.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file.string() + ": " + ErrnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    SyncDirectory(file.parent_path());
    StoreDiskSync::FileReplaced();
    return true;
}
