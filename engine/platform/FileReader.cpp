#include "engine/platform/FileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Describe(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

std::string TooLarge(size_t maxBytes) {
    return "is larger than " + std::to_string(maxBytes) + " bytes";
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::optional<std::string> FileReader::ReadRegular(const std::filesystem::path& file, size_t maxBytes,
                                                   std::string& error) {
    // Look before opening: opening a pipe for reading waits for a writer, and some devices act on
    // open. The check is repeated on the opened file in case it was swapped in between.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        error = errno == ENOENT ? "cannot be read (no such file)"
                                : std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = Describe(st.st_mode);
        return std::nullopt;
    }
    Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (in.fd < 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = Describe(st.st_mode);
        return std::nullopt;
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = TooLarge(maxBytes);
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    // The file may change while it is read: stop at the limit whatever its size said.
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) break;
            bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
        }
        ssize_t n = ::read(in.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot be read (") + std::strerror(errno) + ")";
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > maxBytes) {
        error = TooLarge(maxBytes);
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}
