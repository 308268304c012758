#include "engine/services/StoreDiskSync.h"

#include "engine/core/Log.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

/// How long the background writer lets commits gather before it syncs them: the most a power
/// cut can take back.
constexpr auto kSyncDelay = std::chrono::milliseconds(500);
/// How long the writer waits for another connection (a `--dump-prefs` run) to let go.
constexpr int kBusyTimeoutMs = 250;

} // namespace

/// Syncs the write-ahead log and folds it into the database on a thread of its own, through its
/// own connection, a moment after the game commits: the frame never waits for the disk.
struct StoreDiskSync::Impl {
    fs::path file;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool dirty = false;

    static int OnCommit(void* impl, sqlite3*, const char*, int) {
        static_cast<Impl*>(impl)->Committed();
        return SQLITE_OK;
    }

    void Committed() {
        {
            std::lock_guard lock(mutex);
            if (dirty) return;
            dirty = true;
        }
        wake.notify_one();
    }

    void Run() {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            Log::Write("Preferences: the background writer cannot open " + file.string() +
                       "; changes are synced when the game closes");
            sqlite3_close(db);
            return;
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || dirty; });
            if (stop) break;
            // Let a burst of writes (a won level sets several keys) land first.
            wake.wait_for(lock, kSyncDelay, [this] { return stop; });
            dirty = false;
            lock.unlock();
            // Passive: never blocks the game's writes; a frame still in the log goes next time.
            int logPages = 0, copiedPages = 0;
            int rc =
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
            lock.lock();
            if (rc != SQLITE_OK || copiedPages < logPages) dirty = true;
            if (stop) break;
        }
        lock.unlock();
        sqlite3_close(db);
    }
};

StoreDiskSync::StoreDiskSync() : m_impl(std::make_unique<Impl>()) {}

StoreDiskSync::~StoreDiskSync() {
    Stop();
}

bool StoreDiskSync::UsesWriteAheadLog() {
    return true;
}

void StoreDiskSync::Start(sqlite3* db, const fs::path& file, bool deferred) {
    Stop();
    // Commits that sync themselves need no writer.
    if (!deferred) return;
    Impl& s = *m_impl;
    s.file = file;
    s.stop = false;
    s.dirty = true; // fold in what an earlier run left in the log
    // Replaces the automatic checkpoint, which would sync inside the committing call.
    sqlite3_wal_hook(db, &Impl::OnCommit, &s);
    s.thread = std::thread([&s] { s.Run(); });
}

void StoreDiskSync::Stop() {
    Impl& s = *m_impl;
    if (!s.thread.joinable()) return;
    {
        std::lock_guard lock(s.mutex);
        s.stop = true;
    }
    s.wake.notify_one();
    s.thread.join();
}
