#include "engine/services/Preferences.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/services/StoreDiskSync.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <variant>

namespace fs = std::filesystem;

namespace {
using Value = std::variant<int32_t, float, std::string>;

constexpr const char* kFileName = "prefs.db";
/// How long a write waits for another connection (a `--dump-prefs` run) to let go.
constexpr int kBusyTimeoutMs = 250;

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeString = "string";

Preferences::SyncMode g_syncMode = Preferences::SyncMode::Background;

struct PrefsState {
    sqlite3* db = nullptr;
    StoreDiskSync sync;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    fs::path file;
    bool opened = false;
    /// The store is not open, but its file was kept and what this run holds (read from it, or
    /// nothing when there was none) can be written there later: each change tries again.
    bool retry = false;
    fs::path pending;     ///< the file `retry` goes for
    bool failing = false; ///< a write failed and was said; its end is said too
    // The file as opened, to notice one removed or replaced while the game runs.
    dev_t device = 0;
    ino_t inode = 0;
    int batchDepth = 0;
    std::function<bool(std::string_view)> writeFault;
    bool memoryOnly = false; ///< no file by choice: changes count as committed
    // Every value lives here too: reads never touch the disk, and a change the disk refused still
    // reads back in this run.
    std::map<std::string, Value, std::less<>> values;
    // Keys whose row on disk differs from `values` because a write failed.
    std::set<std::string, std::less<>> unsaved;
    bool clearUnsaved = false;

    void CloseDb() {
        sync.Stop();
        for (sqlite3_stmt** st : {&upsert, &remove, &removeAll}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        sqlite3_close(db);
        db = nullptr;
    }
    ~PrefsState() { CloseDb(); }
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

PrefsState& Ensure() {
    PrefsState& s = State();
    if (!s.opened) Preferences::Open(DataDir::Path());
    return s;
}

/// Why a file could not be opened as the store. Only `Damaged` moves it aside: a full disk, a
/// permission or an I/O error says nothing about the file.
enum class Outcome { Ok, Damaged, Busy, ReadOnly, Unavailable };

struct Attempt {
    Outcome outcome = Outcome::Ok;
    std::string reason;
    bool rowsRead = false; ///< the file's rows (or its absence) are known although it is not open
};

Outcome Classify(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Outcome::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Outcome::Damaged;
    default:
        return Outcome::Unavailable;
    }
}

/// Reads every row into `values`; rows this build cannot read are logged and left alone on disk.
int LoadRows(sqlite3* db, std::map<std::string, Value, std::less<>>& values) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        const char* typeText = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        std::string_view type = typeText ? typeText : "";
        int storage = sqlite3_column_type(st, 2);
        if (type == kTypeInt && storage == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                values[key] = static_cast<int32_t>(v);
                continue;
            }
        } else if (type == kTypeFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            values[key] = static_cast<float>(sqlite3_column_double(st, 2));
            continue;
        } else if (type == kTypeFloat && storage == SQLITE_NULL) {
            // SQLite keeps a NaN as NULL.
            values[key] = std::numeric_limits<float>::quiet_NaN();
            continue;
        } else if (type == kTypeString && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const char* text = static_cast<const char*>(sqlite3_column_blob(st, 2));
            values[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, 2)));
            continue;
        }
        Log::Write("Preferences: key \"" + key + "\" holds a value of type '" + std::string(type) +
                   "' that cannot be read; it reads as the default");
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

/// The check's report can run over many lines; the log gets the start of it on one.
std::string OneLine(std::string text) {
    constexpr size_t kMaxChars = 160;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > kMaxChars) text = text.substr(0, kMaxChars) + "...";
    return text;
}

std::string ColumnText(sqlite3_stmt* st, int column) {
    const unsigned char* text = sqlite3_column_text(st, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

/// The rows of a file the store cannot open, read through a connection that keeps the log's index
/// in its own memory: on a full disk the shared index file cannot be made, and reading needs nothing
/// else written. False when they cannot be read either.
bool ReadRowsAlone(const fs::path& file, std::map<std::string, Value, std::less<>>& values) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    std::map<std::string, Value, std::less<>> rows;
    if (rc == SQLITE_OK) rc = LoadRows(db, rows);
    sqlite3_close(db);
    if (rc != SQLITE_OK) return false;
    values = std::move(rows);
    return true;
}

using Rows = std::map<std::string, Value, std::less<>>;

/// One attempt at opening a file as the store. Each step below gives the attempt's end when it
/// ends there, or nothing when the next step follows.
struct Opening {
    PrefsState& s;
    const fs::path& file;
    Rows& values;
    bool readAnyway;
    bool existed = false;
    sqlite3* db = nullptr;

    /// Ends the attempt on a failed call: the connection is closed, and when the file is only
    /// unavailable now (not damaged) its rows are still read if asked.
    Attempt Fail(int code, const std::string& step) {
        Attempt a;
        a.reason = step + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        a.outcome = Classify(code);
        Abandon();
        if (a.outcome == Outcome::Unavailable && readAnyway)
            a.rowsRead = !existed || ReadRowsAlone(file, values);
        return a;
    }
    /// Closes the connection (and any statement prepared for the store).
    void Abandon() {
        s.db = db;
        s.CloseDb();
    }
};

/// Runs a statement that answers one row and gives its first column in `text`.
int QueryText(sqlite3* db, const char* sql, std::string& text) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) text = ColumnText(st, 0);
    sqlite3_finalize(st);
    return rc;
}

std::optional<Attempt> Connect(Opening& o) {
    std::error_code ec;
    o.existed = fs::exists(fs::symlink_status(o.file, ec));
    // A link in place of the file is not followed: the data folder's entries are the game's own.
    const int rc = sqlite3_open_v2(
        o.file.c_str(), &o.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return o.Fail(rc, "open");
    sqlite3_extended_result_codes(o.db, 1);
    sqlite3_busy_timeout(o.db, kBusyTimeoutMs);
    return std::nullopt;
}

/// Readable but not writable: keeps what it holds for this run and leaves the file alone.
Attempt KeepReadOnlyRows(Opening& o) {
    Attempt a{Outcome::ReadOnly, "the file cannot be written"};
    Rows rows;
    a.rowsRead = LoadRows(o.db, rows) == SQLITE_OK;
    if (a.rowsRead) o.values = std::move(rows);
    o.Abandon();
    return a;
}

std::optional<Attempt> CheckIntegrity(Opening& o) {
    std::string check;
    const int rc = QueryText(o.db, "PRAGMA quick_check", check);
    if (rc != SQLITE_ROW) return o.Fail(rc, "integrity check");
    if (check == "ok") return std::nullopt;
    o.Abandon();
    return Attempt{Outcome::Damaged, "integrity check: " + OneLine(check)};
}

/// A table named prefs must be the game's: another program's table under the name is damage.
std::optional<Attempt> CheckTable(Opening& o) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(o.db, "SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) return o.Fail(rc, "schema");
    rc = sqlite3_prepare_v2(o.db, "SELECT key, type, value FROM prefs LIMIT 0", -1, &st, nullptr);
    sqlite3_finalize(st);
    if ((rc & 0xff) == SQLITE_ERROR) {
        Attempt a{Outcome::Damaged, "table prefs: " + std::string(sqlite3_errmsg(o.db))};
        o.Abandon();
        return a;
    }
    if (rc != SQLITE_OK) return o.Fail(rc, "table prefs");
    return std::nullopt;
}

/// The journal and how commits sync; `background` tells whether the background writer syncs them.
std::optional<Attempt> ChooseJournal(Opening& o, bool& background) {
    const bool wantLog = StoreDiskSync::UsesWriteAheadLog();
    std::string mode;
    int rc = QueryText(o.db, wantLog ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", mode);
    if (rc != SQLITE_ROW) return o.Fail(rc, "journal mode");
    const bool wal = mode == "wal";
    if (wantLog && !wal)
        Log::Write("Preferences: " + o.file.string() + " cannot use a write-ahead log (journal mode '" +
                   mode + "'); each write waits for the disk");

    // In a write-ahead log a commit is in the file (the system's cache) when it returns, so a
    // killed process loses nothing; NORMAL leaves the sync to the checkpoints, which run on the
    // background writer. Without a log, or when asked, each commit syncs before it returns.
    background = wal && g_syncMode == Preferences::SyncMode::Background;
    rc = sqlite3_exec(o.db, background ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr,
                      nullptr, nullptr);
    if (rc != SQLITE_OK) return o.Fail(rc, "synchronous");
    return std::nullopt;
}

/// Makes the table when there is none and prepares the store's statements.
std::optional<Attempt> PrepareStatements(Opening& o) {
    int rc = sqlite3_exec(
        o.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return o.Fail(rc, "create table");
    o.s.db = o.db;
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&o.s.upsert, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&o.s.remove, "DELETE FROM prefs WHERE key = ?1"},
        {&o.s.removeAll, "DELETE FROM prefs"},
    };
    for (auto [target, sql] : statements) {
        rc = sqlite3_prepare_v3(o.db, sql, -1, SQLITE_PREPARE_PERSISTENT, target, nullptr);
        if (rc != SQLITE_OK) return o.Fail(rc, "prepare");
    }
    return std::nullopt;
}

/// Reads the rows, notes the file's identity and starts the disk sync: the store is open.
Attempt TakeRows(Opening& o, bool background) {
    Rows rows;
    const int rc = LoadRows(o.db, rows);
    if (rc != SQLITE_OK) return o.Fail(rc, "read");
    struct stat identity {};
    if (::lstat(o.file.c_str(), &identity) != 0) return o.Fail(SQLITE_CANTOPEN, "identity");
    o.values = std::move(rows);
    o.s.device = identity.st_dev;
    o.s.inode = identity.st_ino;
    o.s.sync.Start(o.db, o.file, background);
    return {};
}

/// Opens `file` as the store into `s` and reads its rows into `values`. Looks before it changes
/// anything, so that a file that is not a sound store is left as it was. `readAnyway`: when the
/// file cannot be opened for writing, its rows are still read.
Attempt TryOpen(PrefsState& s, const fs::path& file, Rows& values, bool readAnyway = true) {
    Opening o{s, file, values, readAnyway};
    if (auto end = Connect(o)) return *end;
    if (sqlite3_db_readonly(o.db, "main") == 1) return KeepReadOnlyRows(o);
    if (auto end = CheckIntegrity(o)) return *end;
    if (auto end = CheckTable(o)) return *end;
    bool background = false;
    if (auto end = ChooseJournal(o, background)) return *end;
    if (auto end = PrepareStatements(o)) return *end;
    return TakeRows(o, background);
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

/// Renames `entry` out of the way to `<entry>.<kind>-<time>` (a link or a folder is renamed, never
/// followed); the new name, or empty with `error` set.
fs::path RenameAside(const fs::path& entry, const char* kind, std::string& error) {
    std::error_code ec;
    fs::path aside;
    for (int n = 1;; ++n) {
        aside = entry;
        aside += std::string(".") + kind + "-" + TimeStamp() + (n > 1 ? "-" + std::to_string(n) : "");
        if (!fs::exists(fs::symlink_status(aside, ec))) break;
    }
    fs::rename(entry, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    return aside;
}

/// Renames the unusable file (and its write-ahead log) out of the way; the new name, or empty.
fs::path MoveAside(const fs::path& file, std::string& error) {
    const fs::path aside = RenameAside(file, "corrupt", error);
    if (aside.empty()) return {};
    std::error_code ec;
    fs::path wal = file;
    wal += "-wal";
    if (fs::exists(fs::symlink_status(wal, ec))) {
        fs::path walAside = aside;
        walAside += "-wal";
        fs::rename(wal, walAside, ec);
    }
    fs::path shm = file;
    shm += "-shm";
    fs::remove(shm, ec);
    DataDir::SyncDirectory(file.parent_path());
    return aside;
}

std::string NotAFile(const fs::file_status& status) {
    switch (status.type()) {
    case fs::file_type::symlink:
        return "is a symbolic link";
    case fs::file_type::directory:
        return "is a folder";
    case fs::file_type::fifo:
        return "is a pipe";
    case fs::file_type::block:
    case fs::file_type::character:
        return "is a device";
    case fs::file_type::socket:
        return "is a socket";
    default:
        return "is not a regular file";
    }
}

/// The store's file and the files SQLite keeps beside it must be plain files of the game's own:
/// SQLite would follow a link there, wait on a pipe, or fail on a folder as if the store were
/// damaged. Anything else in their place is renamed aside, with a line. False when one cannot be.
bool ClearTheWay(const fs::path& file, std::string& error) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path entry = file;
        entry += suffix;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (!fs::exists(status) || fs::is_regular_file(status)) continue;
        const std::string what = NotAFile(status);
        std::string why;
        const fs::path aside = RenameAside(entry, "foreign", why);
        if (aside.empty()) {
            error = entry.string() + " " + what +
                    ", not a file of the game's own, and cannot be moved aside (" + why + ")";
            return false;
        }
        DataDir::SyncDirectory(file.parent_path());
        Log::Write("Preferences: " + entry.string() + " " + what +
                   ", not a file of the game's own; moved it to " + aside.string());
    }
    return true;
}

bool Faulted(const PrefsState& s, std::string_view key) {
    return s.writeFault && s.writeFault(key);
}

bool Step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

void BindText(sqlite3_stmt* st, int index, std::string_view text) {
    // Static: the statement is stepped and reset before the caller's text goes away.
    sqlite3_bind_text64(st, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

bool WriteRow(PrefsState& s, std::string_view key, const Value& value) {
    if (Faulted(s, key)) return false;
    BindText(s.upsert, 1, key);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        BindText(s.upsert, 2, kTypeInt);
        sqlite3_bind_int(s.upsert, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        BindText(s.upsert, 2, kTypeFloat);
        sqlite3_bind_double(s.upsert, 3, static_cast<double>(*f));
    } else {
        BindText(s.upsert, 2, kTypeString);
        BindText(s.upsert, 3, std::get<std::string>(value));
    }
    return Step(s.upsert);
}

bool DeleteRow(PrefsState& s, std::string_view key) {
    if (Faulted(s, key)) return false;
    BindText(s.remove, 1, key);
    return Step(s.remove);
}

void MarkUnsaved(PrefsState& s, std::string_view key) {
    if (s.unsaved.find(key) == s.unsaved.end()) s.unsaved.emplace(key);
}

/// Said once for a run of failed writes, however many changes come meanwhile; each of them is held
/// and goes with the next write that passes.
void LogWriteFailure(PrefsState& s, std::string_view what) {
    if (std::exchange(s.failing, true)) return;
    const bool full = DataDir::SpareRoom(s.file.parent_path()) == 0;
    Log::Write("Preferences: could not write " + std::string(what) + " to " + s.file.string() + " (" +
               (full ? "the disk is nearly full; " : "") + sqlite3_errmsg(s.db) +
               "); it holds for this run and goes with the next change that can be saved");
}

void LogSavedAgain(PrefsState& s) {
    if (!std::exchange(s.failing, false)) return;
    Log::Write("Preferences: " + s.file.string() + " takes writes again; everything this run held is saved");
}

bool RemoveAllRows(PrefsState& s) {
    return !Faulted(s, {}) && Step(s.removeAll);
}

/// Writes every change not yet in the file, in one transaction: whole or not at all.
bool CommitUnsaved(PrefsState& s, const std::string& what) {
    if (!s.clearUnsaved && s.unsaved.empty()) return true;
    if (!s.db) {
        if (!s.memoryOnly) return false;
        s.unsaved.clear();
        s.clearUnsaved = false;
        return true;
    }
    bool ok = true;
    if (!s.clearUnsaved && s.unsaved.size() == 1) {
        // One row is a transaction of its own.
        const std::string& key = *s.unsaved.begin();
        auto it = s.values.find(key);
        ok = it != s.values.end() ? WriteRow(s, key, it->second) : DeleteRow(s, key);
    } else {
        ok = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok && s.clearUnsaved) {
            ok = RemoveAllRows(s);
            for (auto it = s.values.begin(); ok && it != s.values.end(); ++it)
                ok = WriteRow(s, it->first, it->second);
        } else {
            for (auto key = s.unsaved.begin(); ok && key != s.unsaved.end(); ++key) {
                auto it = s.values.find(*key);
                ok = it != s.values.end() ? WriteRow(s, *key, it->second) : DeleteRow(s, *key);
            }
        }
        if (ok) ok = sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!ok) {
        LogWriteFailure(s, what);
        if (!sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    s.unsaved.clear();
    s.clearUnsaved = false;
    LogSavedAgain(s);
    return true;
}

/// What happened to the open store's file, or empty while it is still the one opened.
std::string WhatBecameOfTheFile(const PrefsState& s) {
    struct stat st {};
    if (::lstat(s.file.c_str(), &st) != 0) return "was removed";
    if (S_ISLNK(st.st_mode)) return "was replaced by a symbolic link";
    if (S_ISDIR(st.st_mode)) return "was replaced by a folder";
    if (!S_ISREG(st.st_mode)) return "was replaced by something that is not a file";
    if (st.st_dev != s.device || st.st_ino != s.inode) return "was replaced by another file";
    return {};
}

/// Commits would go to a file nobody will read again: move whatever is there now aside, as a
/// start-up would, and write everything this run holds to a fresh store at the same place.
void ReclaimIfTakenAway(PrefsState& s) {
    if (!s.db) return;
    const std::string what = WhatBecameOfTheFile(s);
    if (what.empty()) return;
    const fs::path file = s.file;
    s.CloseDb();
    std::string line = "Preferences: " + file.string() + " " + what + " while the game ran; ";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) {
        std::string error;
        fs::path aside = MoveAside(file, error);
        if (aside.empty()) {
            Log::Write(line + "it cannot be moved aside (" + error +
                       "), so this run's progress is kept in memory only");
            return;
        }
        line += "moved it to " + aside.string() + " and ";
    } else {
        // The removed store's log must not be replayed into the fresh one.
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path side = file;
            side += suffix;
            fs::remove(side, ec);
        }
    }
    std::map<std::string, Value, std::less<>> fresh;
    Attempt a = TryOpen(s, file, fresh);
    if (a.outcome != Outcome::Ok) {
        Log::Write(line + "cannot make a fresh store (" + a.reason +
                   "), so this run's progress is kept in memory only");
        return;
    }
    s.clearUnsaved = true;
    const bool written = CommitUnsaved(s, "this run's progress");
    Log::Write(line + (written ? "wrote this run's progress to a fresh store there"
                               : "made a fresh store there; the next save writes this run's progress"));
}

/// The store could not be opened but its file was kept: tries again, and on success writes every
/// change this run made since. Says nothing while it still fails: that was said once.
void Reconnect(PrefsState& s) {
    if (s.db || !s.retry) return;
    std::string error;
    if (!ClearTheWay(s.pending, error)) return;
    std::map<std::string, Value, std::less<>> onDisk;
    if (TryOpen(s, s.pending, onDisk, false).outcome != Outcome::Ok) return;
    // The run's values came from this file (or from nothing, when there was none), so its
    // changes since are exactly what is held.
    s.file = s.pending;
    s.retry = false;
    s.failing = !s.unsaved.empty() || s.clearUnsaved;
    CommitUnsaved(s, "the changes held while it could not be written");
}

/// Writes what is held, through the store's file as it is now.
bool Commit(PrefsState& s, const std::string& what) {
    ReclaimIfTakenAway(s);
    if (!s.db) Reconnect(s);
    return CommitUnsaved(s, what);
}

bool Store(std::string_view key, Value value) {
    PrefsState& s = Ensure();
    auto it = s.values.find(key);
    if (it == s.values.end())
        it = s.values.emplace(std::string(key), std::move(value)).first;
    else
        it->second = std::move(value);
    MarkUnsaved(s, key);
    if (s.batchDepth > 0) return true;
    // Anything an earlier change could not write goes with this one.
    return Commit(s, "\"" + std::string(key) + "\"");
}

template <class T> const T* Find(std::string_view key) {
    PrefsState& s = Ensure();
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

nlohmann::json FloatJson(float f) {
    if (!std::isfinite(f)) return nullptr;
    // The shortest text that reads back as this float, so 0.1f prints as 0.1.
    // (Fewest digits that read back the same; not every standard library has to_chars for floats.)
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(text, nullptr) == f) break;
    }
    return std::strtod(text, nullptr);
}
} // namespace

namespace {

/// The folder made and the file's place clear for SQLite; false (said) when nothing can be kept.
bool ReadyThePlace(const fs::path& dataDir, const fs::path& file) {
    std::string error;
    // The data folder says once that it cannot be had; the store does not repeat it.
    const bool folderSaid = dataDir == DataDir::Path() && !DataDir::IsWritable();
    if (!DataDir::CreateDurably(dataDir, error)) {
        if (!folderSaid)
            Log::Write("Preferences: cannot use the folder " + dataDir.string() + " (" + error +
                       "); playing with defaults, nothing will be kept");
        return false;
    }
    if (!ClearTheWay(file, error)) {
        Log::Write("Preferences: " + error + "; playing with defaults, nothing will be kept");
        return false;
    }
    return true;
}

/// Opens the file as the store; a damaged one is moved aside first and a fresh store made in its
/// place. False (said) when a damaged file cannot be moved.
bool OpenOrStartAfresh(PrefsState& s, const fs::path& file, Attempt& a) {
    a = TryOpen(s, file, s.values);
    if (a.outcome != Outcome::Damaged) return true;
    std::string error;
    fs::path aside = MoveAside(file, error);
    if (aside.empty()) {
        Log::Write("Preferences: " + file.string() + " is not a usable database (" + a.reason +
                   ") and cannot be moved aside (" + error +
                   "); playing with defaults, nothing will be kept");
        return false;
    }
    Log::Write("Preferences: " + file.string() + " is not a usable database (" + a.reason +
               "); moved it to " + aside.string() + " and starting a fresh store with defaults");
    s.values.clear();
    a = TryOpen(s, file, s.values);
    return true;
}

/// A file kept as it is but not open: the run plays on with what it holds and each change tries
/// the file again, or with defaults when its rows cannot be read either.
void PlayWithoutTheFile(PrefsState& s, const fs::path& dataDir, const fs::path& file, const Attempt& a) {
    if (!a.rowsRead) {
        Log::Write("Preferences: cannot read " + file.string() + " (" + a.reason +
                   "); left it as it is, playing with defaults, nothing of this run will be kept");
        s.values.clear();
        return;
    }
    s.retry = true;
    s.pending = file;
    s.failing = true;
    const bool full = DataDir::SpareRoom(dataDir) == 0;
    Log::Write("Preferences: cannot write " + file.string() + " now (" +
               (full ? "the disk is nearly full; " : "") + a.reason +
               "); left it as it is, playing with its progress, every change is held and saved once it "
               "can be");
}

} // namespace

bool Preferences::Open(const fs::path& dataDir) {
    Close();
    PrefsState& s = State();
    s.opened = true;
    const fs::path file = dataDir / kFileName;
    if (!ReadyThePlace(dataDir, file)) return false;
    Attempt a;
    if (!OpenOrStartAfresh(s, file, a)) return false;
    switch (a.outcome) {
    case Outcome::Ok:
        s.file = file;
        return true;
    case Outcome::Busy:
        Log::Write("Preferences: " + file.string() + " is locked by another program (" + a.reason +
                   "); left it as it is, playing with defaults, nothing will be kept");
        return false;
    case Outcome::Damaged:
        Log::Write("Preferences: cannot make a fresh store at " + file.string() + " (" + a.reason +
                   "); playing with defaults, nothing will be kept");
        return false;
    case Outcome::ReadOnly:
    case Outcome::Unavailable:
        break;
    }
    PlayWithoutTheFile(s, dataDir, file, a);
    return false;
}

void Preferences::Close() {
    PrefsState& s = State();
    if (s.batchDepth > 0) Log::Write("Preferences: closed inside a batch; its changes are written now");
    s.batchDepth = 0;
    // A store that could never be written has said so already.
    if (s.opened && (s.db || s.retry) && !Save())
        Log::Write("Preferences: closed " + (s.db ? s.file : s.pending).string() +
                   " with changes that could not be written");
    s.CloseDb();
    s.values.clear();
    s.unsaved.clear();
    s.clearUnsaved = false;
    s.file.clear();
    s.pending.clear();
    s.retry = false;
    s.failing = false;
    s.opened = false;
    s.memoryOnly = false;
}

void Preferences::OpenInMemory() {
    Close();
    PrefsState& s = State();
    s.opened = true;
    s.memoryOnly = true;
}

void Preferences::SetSyncMode(SyncMode mode) {
    g_syncMode = mode;
}

Preferences::Batch::Batch() {
    ++Ensure().batchDepth;
}

Preferences::Batch::~Batch() {
    PrefsState& s = State();
    // Close may have ended the batch already.
    if (s.batchDepth == 0 || --s.batchDepth > 0) return;
    Commit(s, "a change of several keys");
}

void Preferences::SetWriteFault(std::function<bool(std::string_view key)> fault) {
    State().writeFault = std::move(fault);
}

fs::path Preferences::FilePath() {
    return State().file;
}

bool Preferences::HasUnsavedChanges() {
    const PrefsState& s = State();
    return s.opened && !s.memoryOnly && (!s.unsaved.empty() || s.clearUnsaved);
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
    const int32_t* v = Find<int32_t>(key);
    return v ? *v : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

bool Preferences::SetInt(std::string_view key, int value) {
    return Store(key, static_cast<int32_t>(value));
}

bool Preferences::SetFloat(std::string_view key, float value) {
    return Store(key, value);
}

bool Preferences::SetString(std::string_view key, std::string_view value) {
    return Store(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) {
    PrefsState& s = Ensure();
    return s.values.find(key) != s.values.end();
}

bool Preferences::DeleteKey(std::string_view key) {
    PrefsState& s = Ensure();
    auto it = s.values.find(key);
    if (it != s.values.end()) s.values.erase(it);
    MarkUnsaved(s, key);
    if (s.batchDepth > 0) return true;
    return Commit(s, "the removal of \"" + std::string(key) + "\"");
}

bool Preferences::DeleteAll() {
    PrefsState& s = Ensure();
    s.values.clear();
    s.unsaved.clear();
    s.clearUnsaved = true;
    if (s.batchDepth > 0) return true;
    return Commit(s, "the removal of every key");
}

bool Preferences::Save() {
    PrefsState& s = Ensure();
    // Inside a batch the outermost one's end commits.
    if (s.batchDepth > 0) return false;
    return Commit(s, "the changes an earlier call could not write");
}

namespace {
std::string DumpValues(const std::map<std::string, Value, std::less<>>& values) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        nlohmann::json entry;
        if (const int32_t* i = std::get_if<int32_t>(&value)) {
            entry["type"] = kTypeInt;
            entry["value"] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            entry["type"] = kTypeFloat;
            entry["value"] = FloatJson(*f);
        } else {
            entry["type"] = kTypeString;
            entry["value"] = std::get<std::string>(value);
        }
        out[key] = std::move(entry);
    }
    // Keys and texts are the game's own bytes: text that is not UTF-8 is printed with U+FFFD.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

std::string Preferences::DumpJson() {
    return DumpValues(Ensure().values);
}

namespace {

/// `file` as the path of an SQLite URI: the characters a URI gives a meaning to are escaped.
std::string UriPath(const fs::path& file) {
    std::string path;
    for (char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            path += escaped;
        } else {
            path += c;
        }
    }
    return path;
}

/// Reads the rows of `file` without changing it. Read-only first. On a full disk the log's shared
/// index cannot be made: an exclusive connection keeps it in its own memory, changes nothing and
/// leaves the log as it is. Last, a folder that cannot hold the journal's side files is read as
/// immutable. False with the first way's error when none reads them.
bool ReadRowsUntouched(const fs::path& file, Rows& values, std::string& error) {
    const std::string path = UriPath(file);
    struct Way {
        std::string uri;
        int flags;
        bool exclusive;
    };
    const Way ways[] = {
        {"file:" + path, SQLITE_OPEN_READONLY, false},
        {"file:" + path, SQLITE_OPEN_READWRITE, true},
        {"file:" + path + "?immutable=1", SQLITE_OPEN_READONLY, false},
    };
    for (const Way& way : ways) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(way.uri.c_str(), &db, way.flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            if (way.exclusive) {
                sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                rc = sqlite3_exec(db, "PRAGMA query_only=1; PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr,
                                  nullptr);
            }
        }
        if (rc == SQLITE_OK) {
            values.clear();
            rc = LoadRows(db, values);
        }
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            sqlite3_close(db);
            return true;
        }
        // The first way's answer says most.
        if (&way == &ways[0]) error = file.string() + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
    }
    return false;
}

} // namespace

bool Preferences::DumpFile(const fs::path& dataDir, std::string& json, std::string& error) {
    const fs::path file = dataDir / kFileName;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) {
        json = DumpValues({});
        return true;
    }
    if (fs::is_symlink(status)) {
        error = file.string() + ": a symbolic link, not a file of the game's own (the game moves it aside)";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = file.string() + ": " + NotAFile(status) +
                ", not a file of the game's own (the game moves it aside)";
        return false;
    }
    Rows values;
    if (!ReadRowsUntouched(file, values, error)) return false;
    json = DumpValues(values);
    return true;
}
