#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The folder the game writes into (preferences, the remote-settings cache): `--data-dir`, else
/// `$XDG_DATA_HOME/arcpark`, else `~/.local/share/arcpark`. Main thread.
class DataDir {
public:
    /// Room on the data folder's disk that the analytics files and queue leave to the save: they stop
    /// writing before the free space falls below it.
    static constexpr uint64_t kSaveReserveBytes = 1 << 20;

    /// The folder, created on first use when missing; a log line names it when it cannot be made.
    static const std::filesystem::path& Path();
    /// False when the folder could not be made; Path() has then logged it once. A folder that is
    /// there but read-only is usable: the stores say themselves what they cannot write.
    static bool IsWritable();
    /// Overrides the lookup (`--data-dir`); a relative path is taken from the current folder. An
    /// empty path goes back to the lookup.
    static void Set(std::filesystem::path path);
    /// The lookup from the environment alone, ignoring any override; creates nothing.
    static std::filesystem::path DefaultPath();

    /// Creates the folder and any missing parents (owner-only access) and syncs each new entry to
    /// disk. False with a message when it cannot.
    static bool CreateDurably(const std::filesystem::path& dir, std::string& error);
    /// Opens the file `relative` below `dir` with `flags` (`O_CREAT` makes it owner-only), creating
    /// the folders on the way. Entries below `dir` are the game's own: none is followed through a
    /// symbolic link, and only a regular file is opened (a pipe, a device or a folder in its place is
    /// refused without being waited on). A file descriptor, or -1 with a message.
    static int OpenOwnFile(const std::filesystem::path& dir, const std::filesystem::path& relative, int flags,
                           std::string& error);
    /// The same for the entry `name` of the open folder `folder`; `shownAs` names it in the message.
    static int OpenOwnFileAt(int folder, const char* name, int flags, const std::filesystem::path& shownAs,
                             std::string& error);
    /// The folder `relative` below `dir`, made with its parents when missing, opened for the `*at`
    /// calls; none of it is followed through a link. A descriptor, or -1 with a message.
    static int OpenOwnFolder(const std::filesystem::path& dir, const std::filesystem::path& relative,
                             std::string& error);
    /// The whole of a small file of the game's own below `dir`. Nothing when it is missing (`error`
    /// empty) or cannot be used: a link, not a regular file, larger than `maxBytes` (`error` says).
    static std::optional<std::string> ReadOwnFile(const std::filesystem::path& dir,
                                                  const std::filesystem::path& relative, size_t maxBytes,
                                                  std::string& error);
    /// Bytes the disk of `dir` can still take beyond `kSaveReserveBytes`: what the analytics files and
    /// the queue may use. Unknown sizes count as plenty.
    static uint64_t SpareRoom(const std::filesystem::path& dir);

    /// Takes the data folder (`Path()`) for this process until `Unlock` or the process ends: a second
    /// copy of the game on the same folder is refused. False with `running` set when another process
    /// holds it; false with a message when no lock can be had there (the game may go on without).
    static bool Lock(bool& running, std::string& error);
    static void Unlock();
    /// Replaces a whole file so that a crash or a power loss leaves either the old or the new
    /// contents: a temporary file beside it, fsync, rename over, fsync of the folder.
    static bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                    std::string& error);
    /// fsync of a folder, so that files created, renamed or removed in it survive a power loss.
    static bool SyncDirectory(const std::filesystem::path& dir);
};
