#pragma once

#include <filesystem>
#include <memory>

struct sqlite3;

/// Takes the store's commits to lasting storage a moment after they are made, so the frame never
/// waits for the disk. One implementation per platform: on the desktop a background writer syncs
/// the write-ahead log and folds it into the database; in the browser the file system lives in
/// memory and is copied to IndexedDB, within half a second of a commit and at once when the page
/// is hidden.
class StoreDiskSync {
public:
    StoreDiskSync();
    ~StoreDiskSync();
    StoreDiskSync(const StoreDiskSync&) = delete;
    StoreDiskSync& operator=(const StoreDiskSync&) = delete;

    /// Whether the store should keep a write-ahead log on this platform.
    static bool UsesWriteAheadLog();
    /// Watches the commits of `db` (the file `file`). `deferred`: commits do not sync by
    /// themselves (a write-ahead log with synchronous=NORMAL), so this must.
    void Start(sqlite3* db, const std::filesystem::path& file, bool deferred);
    /// Stops watching; what is still due is synced first where that cannot wait for a later run.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
