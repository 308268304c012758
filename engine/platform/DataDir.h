#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// The folder the game writes into (preferences, the remote-settings cache): `--data-dir`, else
/// `$XDG_DATA_HOME/arcpark`, else `~/.local/share/arcpark`. Main thread.
class DataDir {
public:
    /// The folder, created on first use when missing; a log line names it when it cannot be made.
    static const std::filesystem::path& Path();
    /// False when the folder could not be made or written; Path() has then logged it once.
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
    /// symbolic link. A file descriptor, or -1 with a message.
    static int OpenOwnFile(const std::filesystem::path& dir, const std::filesystem::path& relative, int flags,
                           std::string& error);
    /// Replaces a whole file so that a crash or a power loss leaves either the old or the new
    /// contents: a temporary file beside it, fsync, rename over, fsync of the folder.
    static bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                    std::string& error);
    /// fsync of a folder, so that files created, renamed or removed in it survive a power loss.
    static bool SyncDirectory(const std::filesystem::path& dir);
};
