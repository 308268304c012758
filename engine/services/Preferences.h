#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

/// The player's saved key-value store: 32-bit ints, 32-bit floats and strings under string keys,
/// kept in SQLite as `prefs.db` in the data folder. Every change is committed to the store's
/// write-ahead log before the call returns, so a killed process loses nothing; a background
/// thread syncs it to the disk half a second later, so a power cut may take back the last moment
/// of changes, never more and never damaging the file. A key read as another type than it holds
/// gives the default. The first use opens the store in `DataDir::Path()`. Main thread only.
class Preferences {
public:
    enum class SyncMode {
        Background, ///< committed before the call returns, synced by the background writer
        EveryWrite, ///< synced before the call returns as well (several ms a write)
    };
    /// For the next Open; Background unless changed.
    static void SetSyncMode(SyncMode mode);

    /// A change of several keys as one: sets and deletes made while a batch is alive go to the
    /// file together, in one commit, when the outermost batch ends; a batch opened inside another
    /// joins it. When the disk refuses, none of them is in the file: they still read back in this
    /// run and the next save retries them whole. Main thread; never kept across frames.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    /// Tests: called with the key before each row is written or removed (empty for the removal
    /// of every key); when it returns true that write fails as on a full disk. Null for none.
    static void SetWriteFault(std::function<bool(std::string_view key)> fault);

    /// Opens (or creates) the store in `dataDir` (made when missing), closing any open one. Only a file
    /// that is not a database, or fails its integrity check, is moved aside (`prefs.db.corrupt-<time>`)
    /// with a log line and a fresh store is used; a link, a pipe or a folder in place of it or of
    /// SQLite's files beside it is moved aside too. False when no file can be used now: a full disk, a
    /// permission or an I/O error leaves the file as it is, the run plays with what it holds, and
    /// each change tries the file again and, once it takes writes, saves everything held.
    static bool Open(const std::filesystem::path& dataDir);
    /// Closes any open store and keeps every value in memory only: nothing is read from or
    /// written to the disk, and every change counts as committed (the level solver's tries).
    static void OpenInMemory();
    static void Close();
    /// The database file in use; empty while closed or when the store lives in memory.
    static std::filesystem::path FilePath();
    /// True while a change of this run is not in the file (the disk refused it, or no file can be
    /// used): the player's progress is not being kept. Never for a store kept in memory by choice.
    static bool HasUnsavedChanges();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    /// Each set replaces the key's value and type. True once it is committed (inside a batch: once
    /// it is queued); false (with a log line, once for a run of failures) when it could not be
    /// written: it still reads back in this run and goes with the next change or `Save`. Before each commit
    /// the file is checked to still be the one opened: one removed or replaced (by a folder, a link, another
    /// file) is said once and everything this run holds is written to a fresh store in its place.
    static bool SetInt(std::string_view key, int value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);

    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();
    /// Every change is already committed when its call returns; this writes again whatever an
    /// earlier call could not. True when everything is committed.
    static bool Save();

    /// Every stored key with its type and value, as a JSON object sorted by key:
    /// `{"coins": {"type": "int", "value": 30}, ...}`. Floats that JSON cannot hold are null.
    static std::string DumpJson();
    /// The same for the store in `dataDir`, read without opening it for writing: nothing is
    /// created, moved or changed, and a read-only store is printed too. No store prints `{}`.
    static bool DumpFile(const std::filesystem::path& dataDir, std::string& json, std::string& error);
};
