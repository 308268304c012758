/*
 * Exercises Preferences against a real SQLite file in a temporary folder, mostly through its
 * public calls and the log lines it leaves. Values are checked by reads in the same run, by reads
 * after the store was closed and opened again, and by a second SQLite connection that sees what
 * was committed. The store is shared by the whole process, so a test that forks closes it first,
 * lets the child open its own, and opens it again once the child has been reaped. Other tests
 * damage, lock or swap the file, before the store opens or under a running one, and check what is
 * kept, moved aside or written afresh.
 */
#include "engine/services/Preferences.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <random>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>

namespace fs = std::filesystem;

namespace {
// Binary mode keeps the bytes as they are, so two results can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the caller goes on.
void WriteAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

/// A second connection to the store's file, as another program would hold it.
class OtherConnection {
public:
    // SQLite creates a missing database when it is first written, which the cases that plant a
    // table of their own depend on.
    explicit OtherConnection(const fs::path& file) { sqlite3_open(file.c_str(), &m_db); }
    ~OtherConnection() { sqlite3_close(m_db); }
    // Takes several statements separated by semicolons and stops at the first that fails, for
    // example on a lock held by the store. Rows are dropped, as no callback is given.
    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Gives the first column of the first row, or an empty string when the statement fails or
    // finds no row. SQLite converts numbers on the way, so a stored 500 comes back as "500".
    std::string Text(const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // Finalizing a null statement is allowed, so a failed prepare may pass here too. A
        // statement left open would make sqlite3_close refuse and keep the file in use.
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// Each test gets a fixture and a temporary folder of its own, so the store starts empty. TearDown
// runs before m_dir is destroyed, so the connection is closed while its folder still exists.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Preferences::Open(m_dir.Path())); }
    void TearDown() override { Preferences::Close(); }
    // Stands for a restart of the game: what is read afterwards has to come from the file. A
    // failed assertion here leaves this helper, not the test that called it.
    void Reopen() {
        Preferences::Close();
        ASSERT_TRUE(Preferences::Open(m_dir.Path()));
    }
    // Has to be the name Open gives the file in its folder; the first-use test checks the same
    // name through FilePath.
    fs::path File() const { return m_dir.Path() / "prefs.db"; }

    TempDir m_dir;
};

using Stored = std::variant<int, float, std::string>;
// The alternative held by the variant decides both which setter writes the value and which getter
// must return it.
struct StoredCase {
    std::string key;
    Stored value;
};

// Covers the limits of each type and text that is easily mangled. Strings with a NUL inside are
// built with an explicit length, 3 for "a\0b" and 8 for "key\0tail", as a plain literal would end
// at the NUL. The quoted key and value would break a statement put together by pasting them in,
// and the empty key is a key like any other.
const StoredCase kStoredCases[] = {
    {"curr_level", 7},
    {"int_min", std::numeric_limits<int>::min()},
    {"int_max", std::numeric_limits<int>::max()},
    {"init_ads_delay", 0.1f},
    {"float_max", std::numeric_limits<float>::max()},
    {"float_tiny", std::numeric_limits<float>::denorm_min()},
    {"float_inf", -std::numeric_limits<float>::infinity()},
    {"float_nan", std::numeric_limits<float>::quiet_NaN()},
    {"shop_mask", std::string("1011")},
    {"empty_text", std::string()},
    {"unicode", std::string("Z\xc3\xbcrich \xf0\x9f\x9a\x97")},
    {"inner_nul", std::string("a\0b", 3)},
    {"quote'); DROP TABLE prefs; --", std::string("it's \"quoted\"'); DELETE FROM prefs; --")},
    {"", 5},
    {std::string("key\0tail", 8), 6},
};

// Checks one case through all three getters: the one of the stored type returns the value, the
// other two return their default, so a value is not converted between types.
void ExpectStored(const StoredCase& c) {
    SCOPED_TRACE("key '" + c.key + "'");
    EXPECT_TRUE(Preferences::HasKey(c.key));
    if (const int* i = std::get_if<int>(&c.value)) {
        // The defaults -12345, 0.5 and "fallback" are held by none of the cases, so a default
        // can't be mistaken for a stored value.
        EXPECT_EQ(Preferences::GetInt(c.key, -12345), *i);
        EXPECT_EQ(Preferences::GetFloat(c.key, 0.5f), 0.5f);
        EXPECT_EQ(Preferences::GetString(c.key, "fallback"), "fallback");
    } else if (const float* f = std::get_if<float>(&c.value)) {
        // Floats are compared byte by byte, which demands an exact round trip even for the
        // smallest denormal. NaN has a branch of its own because only being NaN is asked of it,
        // not a particular bit pattern.
        float got = Preferences::GetFloat(c.key, 0.5f);
        if (std::isnan(*f))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::memcmp(&got, f, sizeof got), 0) << got << " != " << *f;
        EXPECT_EQ(Preferences::GetInt(c.key, -12345), -12345);
        EXPECT_EQ(Preferences::GetString(c.key, "fallback"), "fallback");
    } else {
        EXPECT_EQ(Preferences::GetString(c.key, "fallback"), std::get<std::string>(c.value));
        EXPECT_EQ(Preferences::GetInt(c.key, -12345), -12345);
        EXPECT_EQ(Preferences::GetFloat(c.key, 0.5f), 0.5f);
    }
}

// Passes on the setter's own result, so the caller can check that each single write was accepted.
bool Set(const StoredCase& c) {
    if (const int* i = std::get_if<int>(&c.value)) return Preferences::SetInt(c.key, *i);
    if (const float* f = std::get_if<float>(&c.value)) return Preferences::SetFloat(c.key, *f);
    return Preferences::SetString(c.key, std::get<std::string>(c.value));
}
} // namespace

TEST_F(PreferencesTest, ValuesKeepTheirTypeAcrossReopen) {
    EXPECT_FALSE(Preferences::HasKey("curr_level"));
    EXPECT_EQ(Preferences::GetInt("curr_level", 1), 1);
    // Every case is written before the first is checked, so a key that overwrote another would
    // show.
    for (const auto& c : kStoredCases)
        EXPECT_TRUE(Set(c)) << c.key;
    for (const auto& c : kStoredCases)
        ExpectStored(c);
    // The first round of checks may be answered from memory; after this the same checks depend on
    // the file.
    Reopen();
    for (const auto& c : kStoredCases)
        ExpectStored(c);

    // A set of another type replaces the type too.
    EXPECT_TRUE(Preferences::SetString("curr_level", "seven"));
    // The stored 7 must be gone along with its type: GetInt falls back to its default 1 while
    // GetString finds "seven".
    Reopen();
    EXPECT_EQ(Preferences::GetInt("curr_level", 1), 1);
    EXPECT_EQ(Preferences::GetString("curr_level", ""), "seven");

    // Every commit goes through the write-ahead log.
    OtherConnection other(File());
    // Write-ahead mode is recorded in the database file itself, so a connection that did not set
    // it still reports it.
    EXPECT_EQ(other.Text("PRAGMA journal_mode"), "wal");
}

// The solver's tries keep their progress in memory: every change counts, none reaches the disk,
// and the file that was open keeps what it had.
TEST_F(PreferencesTest, InMemoryStoreKeepsEveryValueAndWritesNothing) {
    // This value goes to the file first and is looked for again at the very end, to show that the
    // in-memory run left the file alone.
    ASSERT_TRUE(Preferences::SetInt("curr_level", 3));
    Preferences::Close();
    // This folder does not exist yet. Opening a store on disk creates its folder, so its absence
    // at the end shows that none was opened there.
    const fs::path store = m_dir.Path() / "memory";
    DataDir::Set(store);
    Preferences::OpenInMemory();
    EXPECT_EQ(Preferences::FilePath(), fs::path());
    // The in-memory store starts empty and does not take over what the file held.
    EXPECT_FALSE(Preferences::HasKey("curr_level"));
    for (const auto& c : kStoredCases)
        EXPECT_TRUE(Set(c)) << c.key;
    for (const auto& c : kStoredCases)
        ExpectStored(c);
    EXPECT_TRUE(Preferences::DeleteKey("shop_mask"));
    EXPECT_FALSE(Preferences::HasKey("shop_mask"));
    EXPECT_TRUE(Preferences::Save());
    EXPECT_TRUE(Preferences::DeleteAll());
    EXPECT_EQ(Preferences::DumpJson(), "{}");
    EXPECT_TRUE(Preferences::SetInt("curr_level", 9));
    EXPECT_FALSE(fs::exists(store));
    // Clears the folder set above, which would otherwise still hold for the tests that run later
    // in this process.
    DataDir::Set({});

    // Closes the in-memory store and opens the file again: the level is the 3 from before, not the
    // 9 set in memory.
    Reopen();
    EXPECT_EQ(Preferences::GetInt("curr_level", 1), 3);
}

TEST_F(PreferencesTest, DeletesLastAcrossReopen) {
    Preferences::SetInt("num_coins2", 30);
    Preferences::SetInt("skin", 2);
    Preferences::SetString("shop_mask", "11");
    EXPECT_TRUE(Preferences::DeleteKey("skin"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(Preferences::DeleteKey("never_set"));
    Reopen();
    EXPECT_FALSE(Preferences::HasKey("skin"));
    EXPECT_EQ(Preferences::GetInt("skin", 0), 0);
    EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 30);

    EXPECT_TRUE(Preferences::DeleteAll());
    // Checked both before and after the reopen, as the values in memory and the rows in the file
    // have to go together.
    EXPECT_FALSE(Preferences::HasKey("num_coins2"));
    Reopen();
    EXPECT_FALSE(Preferences::HasKey("num_coins2"));
    EXPECT_FALSE(Preferences::HasKey("shop_mask"));
    EXPECT_EQ(Preferences::DumpJson(), "{}");
}

TEST_F(PreferencesTest, FirstUseOpensTheStoreInTheDataFolder) {
    Preferences::Close();
    TempDir other;
    // The "nested" folder does not exist, so the first set has to create the folder as well as the
    // store.
    DataDir::Set(other.Path() / "nested");
    EXPECT_TRUE(Preferences::SetInt("curr_level", 4));
    EXPECT_EQ(Preferences::FilePath(), other.Path() / "nested" / "prefs.db");
    // Without this close, the read below could be answered by the store that the set opened by
    // itself; opening the folder by name shows that the value is in its file.
    Preferences::Close();
    DataDir::Set({});
    ASSERT_TRUE(Preferences::Open(other.Path() / "nested"));
    EXPECT_EQ(Preferences::GetInt("curr_level", 1), 4);
    Preferences::Close(); // before its folder goes
}

namespace {
/// Runs `child` in a forked process that reports each finished step through a pipe and is then
/// killed with SIGKILL (by itself, or by the parent once `killAfter` steps were reported).
/// Returns the last step the child reported, or -1 when it never got going.
int RunKilledChild(const fs::path& dir, const std::function<void(int reportFd)>& child, int killAfter) {
    // The child writes to fds[1] and the parent reads from fds[0]; each closes the end it does not
    // use.
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    // The child leaves through _exit or SIGKILL on every path. Returning would run the rest of the
    // test and the fixture's cleanup a second time, and that cleanup belongs to the parent.
    if (pid == 0) {
        ::close(fds[0]);
        Log::SetQuiet(true);
        // The exit codes tell the failures apart: 2 for the open, 3 for a child that outlived its
        // work, 4 for a failed report, 5 for a failed set. The parent prints the raw wait status,
        // where on Linux code 5 shows as 1280.
        if (!Preferences::Open(dir)) ::_exit(2);
        child(fds[1]);
        ::_exit(3); // the child is expected to be killed before it gets here
    }
    ::close(fds[1]);
    // Stays -1 when the child dies before its first report. As the parent's copy of the write end
    // is closed, the read below returns 0 once the child is gone instead of waiting for more.
    int last = -1;
    bool killed = false;
    for (;;) {
        // The ten seconds bound each wait for a step, not the whole run, so a slow child that
        // keeps reporting is not cut off.
        pollfd p{fds[0], POLLIN, 0};
        // Bounded: a child that hangs is killed and the test fails on its count.
        if (::poll(&p, 1, 10000) <= 0) break;
        int step = 0;
        // A write this small to a pipe is not split, so a read gives one whole step or the end of
        // the pipe.
        ssize_t n = ::read(fds[0], &step, sizeof step);
        if (n != static_cast<ssize_t>(sizeof step)) break;
        last = step;
        // With killAfter 0 the child has to kill itself. Otherwise reading goes on after the kill,
        // since steps may still be waiting in the pipe: killed at step 100 with 104 already
        // reported, the function returns 104.
        if (!killed && killAfter > 0 && step >= killAfter) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::kill(pid, SIGKILL);
    ::close(fds[0]);
    // A child that is already dead keeps its process id until it is reaped here, so the second
    // kill cannot hit another process. Once waitpid returns, the child's file locks are gone and
    // the caller may open the store.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that left by itself with an exit code fails here, even if it had reported the
    // expected step.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    return last;
}

// Called after the writes it stands for have returned, so a step seen by the parent means those
// writes were accepted. A failed report ends the child, since its count would no longer match.
void Report(int fd, int step) {
    if (::write(fd, &step, sizeof step) != static_cast<ssize_t>(sizeof step)) ::_exit(4);
}
} // namespace

TEST_F(PreferencesTest, ProcessKilledRightAfterASetLosesNothing) {
    // The child must not inherit a live connection.
    Preferences::Close();

    int reported = RunKilledChild(
        m_dir.Path(),
        [](int fd) {
            Preferences::SetString("shop_mask", "1101");
            Preferences::SetFloat("init_ads_delay", 0.1f);
            // The child checks just the last set; the two before it are judged by what the parent
            // reads back.
            if (!Preferences::SetInt("num_coins2", 42)) ::_exit(5);
            // Reported before the kill, so the parent can tell a death after the writes from one
            // on the way there.
            Report(fd, 1);
            ::kill(::getpid(), SIGKILL);
        },
        0);
    ASSERT_EQ(reported, 1);
    ASSERT_TRUE(Preferences::Open(m_dir.Path()));
    EXPECT_EQ(Preferences::GetString("shop_mask", ""), "1101");
    EXPECT_EQ(Preferences::GetFloat("init_ads_delay", 1.0f), 0.1f);
    EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 42);
    Preferences::Close();

    // Killed from outside in the middle of a stream of writes: every write that had returned is
    // there, and at most the one under way when the signal came is extra.
    reported = RunKilledChild(
        m_dir.Path(),
        [](int fd) {
            // Has no end of its own; the parent's signal stops it.
            for (int i = 1;; ++i) {
                if (!Preferences::SetInt("ad_counter", i)) ::_exit(5);
                Report(fd, i);
            }
        },
        100);
    ASSERT_GE(reported, 100);
    ASSERT_TRUE(Preferences::Open(m_dir.Path()));
    // The child writes i and then reports i, so the file can be one ahead: with 140 as the last
    // report it holds 140, or 141 if the signal came between write and report.
    int stored = Preferences::GetInt("ad_counter", 0);
    EXPECT_GE(stored, reported);
    EXPECT_LE(stored, reported + 1);
    // The value from the first killed child has to outlive the second kill too.
    EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 42);
}

TEST_F(PreferencesTest, ProgressNeverGoesBackWhenKilledAtRandomMoments) {
    Preferences::Close();
    // A failure names its seed; ARCPARK_TEST_SEED=<seed> replays the same kill delays.
    const char* setSeed = std::getenv("ARCPARK_TEST_SEED");
    const unsigned seed =
        setSeed ? static_cast<unsigned>(std::strtoul(setSeed, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (ARCPARK_TEST_SEED=" + std::to_string(seed) +
                 " replays it)");
    std::mt19937 rng(seed);
    // Up to past the background writer's delay, so some kills land while it syncs.
    std::uniform_int_distribution<int> killAfterMs(0, 900);

    int reportedHigh = 0; // the highest level a child said was written
    // What the file held after the previous round. It catches a step back even in a round whose
    // child reported nothing.
    int storedBefore = 0;
    // The folder is not cleared between rounds: each child goes on from the level the last one
    // left, so harm done by one kill would be carried into the rounds after it.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Log::SetQuiet(true);
            if (!Preferences::Open(m_dir.Path())) ::_exit(2);
            // A won level: the level, then the coins, then a long text that spills over pages.
            for (int level = Preferences::GetInt("curr_level", 0) + 1;; ++level) {
                if (!Preferences::SetInt("curr_level", level)) ::_exit(5);
                if (!Preferences::SetInt("num_coins2", 30 * level)) ::_exit(5);
                // The letter tells which level the text belongs to: level 27 gives 27 % 26 = 1, so
                // 'b'.
                if (!Preferences::SetString("shop_mask", std::string(1500, 'a' + level % 26))) ::_exit(5);
                // Comes after all three writes, so a reported level means that its coins and text
                // were accepted too.
                Report(fds[1], level);
                ::usleep(300);
            }
        }
        ::close(fds[1]);
        ::usleep(static_cast<useconds_t>(killAfterMs(rng)) * 1000);
        ::kill(pid, SIGKILL);
        // The pipe is read only after the kill. In 900 ms a child pausing 300 microseconds per
        // level reports at most about 3000 levels, 12000 bytes, which fits the usual 64 KiB of a
        // Linux pipe, so the child does not block on a full one.
        int step = 0;
        while (::read(fds[0], &step, sizeof step) == static_cast<ssize_t>(sizeof step))
            reportedHigh = std::max(reportedHigh, step);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        ASSERT_TRUE(Preferences::Open(m_dir.Path()));
        int stored = Preferences::GetInt("curr_level", 0);
        EXPECT_GE(stored, reportedHigh);
        EXPECT_GE(stored, storedBefore);
        // The kill may fall between the level and the keys written after it, never earlier.
        int coins = Preferences::GetInt("num_coins2", 0);
        // With level 8 stored, the coins are 240, or 210 when the kill came before they were
        // written. With level 1 the second form is 0, which is also the default for a missing key.
        EXPECT_TRUE(coins == 30 * stored || coins == 30 * (stored - 1))
            << coins << " coins at level " << stored;
        std::string mask = Preferences::GetString("shop_mask", "");
        // The text can be missing only if no child ever finished writing one, so the level can't
        // have passed 1.
        if (mask.empty()) {
            EXPECT_LE(stored, 1);
        } else {
            EXPECT_EQ(mask.size(), 1500u);
            // The text is the last of the three writes, so it may still carry the letter of the
            // level before.
            EXPECT_TRUE(mask[0] == 'a' + stored % 26 || mask[0] == 'a' + (stored - 1) % 26) << mask[0];
        }
        // The next round forks again, and its child must not inherit this connection.
        Preferences::Close();
        storedBefore = stored;
    }
    // If every kill came before the first report, the checks above would pass without having
    // tested anything.
    EXPECT_GT(reportedHigh, 0) << "no child got to write anything";
}

namespace {
/// A real store with enough rows to span several pages, closed again.
void MakeFilledStore(const fs::path& dir) {
    Preferences::Open(dir);
    // The values alone take 400 * 60 = 24000 bytes, well over the three pages of 4096 bytes that
    // the damage case asks for.
    for (int i = 0; i < 400; ++i)
        Preferences::SetString("key_" + std::to_string(i), std::string(60, 'x'));
    // The cases damage the main file alone, so the rows have to be in it and no longer just in the
    // write-ahead log.
    Preferences::Close();
}

// `make` is given an empty folder and the path of the store in it, with the store closed, and
// leaves something there that cannot be used as it stands.
struct CorruptCase {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& file)> make;
};

const CorruptCase kCorruptCases[] = {
    {"text instead of a database",
     [](const fs::path&, const fs::path& file) {
         std::string text;
         for (int i = 0; i < 200; ++i)
             text += "this is not a database\n";
         WriteAll(file, text);
     }},
    {"damaged table pages",
     [](const fs::path& dir, const fs::path& file) {
         MakeFilledStore(dir);
         std::string bytes = ReadAll(file);
         ASSERT_GT(bytes.size(), 3u * 4096u);
         // Overwrites bytes 4096 to 12287, the second and third page. The first page with the
         // SQLite header stays whole, so the file still looks like a database and the damage shows
         // only further in.
         for (size_t i = 4096; i < 3 * 4096; ++i)
             bytes[i] = static_cast<char>(0xA5);
         WriteAll(file, bytes);
     }},
    {"truncated database",
     [](const fs::path& dir, const fs::path& file) {
         MakeFilledStore(dir);
         std::string bytes = ReadAll(file);
         // Keeps the first page and 100 bytes of the second, so the header describes a longer file
         // than there is.
         WriteAll(file, bytes.substr(0, 4096 + 100));
     }},
    {"another program's table under the same name",
     [](const fs::path&, const fs::path& file) {
         // This is a sound SQLite database; it is the columns that are not those of the store.
         OtherConnection other(file);
         other.Exec("CREATE TABLE prefs (name TEXT, payload BLOB)");
     }},
    {"a folder in place of the file",
     [](const fs::path&, const fs::path& file) { fs::create_directory(file); }},
};
} // namespace

TEST_F(PreferencesTest, CorruptStoreIsMovedAsideAndPlayGoesOnWithDefaults) {
    for (const auto& c : kCorruptCases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its fresh store open and its moved file in the folder. Both
        // have to go, or the search below could find the file of an earlier case.
        Preferences::Close();
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            fs::remove_all(entry.path());
        c.make(m_dir.Path(), File());
        // Taken before Open, which moves the thing away. A folder has no bytes to compare.
        const bool wasFolder = fs::is_directory(File());
        const std::string before = wasFolder ? "" : ReadAll(File());

        LogCapture log;
        // Open reports success, because after the move a new store on disk is in use.
        EXPECT_TRUE(Preferences::Open(m_dir.Path()));
        // The filled store had this key, so nothing was carried over from the damaged file.
        EXPECT_FALSE(Preferences::HasKey("key_1"));
        EXPECT_EQ(Preferences::GetInt("curr_level", 1), 1);

        // A folder is no store at all: it goes aside as a foreign thing, not as a damaged store.
        fs::path aside;
        // The moved file has a varying end to its name, so it is searched for by prefix. A
        // write-ahead log moved along with it is passed over, as the bytes are compared with those
        // of the main file.
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            if (entry.path().filename().string().starts_with(wasFolder ? "prefs.db.foreign-"
                                                                       : "prefs.db.corrupt-") &&
                !entry.path().filename().string().ends_with("-wal"))
                aside = entry.path();
        ASSERT_FALSE(aside.empty());
        if (wasFolder)
            EXPECT_TRUE(fs::is_directory(aside));
        else
            EXPECT_TRUE(ReadAll(aside) == before) << "the moved file was changed";
        std::string line;
        for (const auto& l : log.lines)
            if (l.find("moved it to") != std::string::npos) line = l;
        // The log line has to give both the old and the new path, so the moved file can be found.
        EXPECT_NE(line.find(File().string()), std::string::npos) << line;
        EXPECT_NE(line.find(aside.string()), std::string::npos) << line;

        // The fresh store is a real one.
        EXPECT_TRUE(Preferences::SetInt("curr_level", 3));
        Reopen();
        EXPECT_EQ(Preferences::GetInt("curr_level", 1), 3);
    }
}

TEST_F(PreferencesTest, StoreLockedByAnotherProgramIsLeftAlone) {
    Preferences::SetInt("num_coins2", 77);
    // The other connection needs the file to itself, which it would not get while the store is
    // open.
    Preferences::Close();
    {
        OtherConnection other(File());
        // In write-ahead mode BEGIN EXCLUSIVE alone still lets others read; the exclusive locking
        // mode shuts them out as well. It takes hold when the connection next uses the file.
        ASSERT_TRUE(other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT * FROM prefs;"));
        LogCapture log;
        EXPECT_FALSE(Preferences::Open(m_dir.Path()));
        EXPECT_TRUE(log.Contains("locked"));
        // Play goes on in memory.
        EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 0);
        // False says that the value did not reach the disk, yet the next read returns it from
        // memory.
        EXPECT_FALSE(Preferences::SetInt("num_coins2", 5));
        EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 5);
        // Closed while the lock is still held, so the 5 is dropped and the file keeps its 77.
        Preferences::Close();
        other.Exec("COMMIT");
    }
    // A lock must not be taken for damage, which would move a sound store out of the way.
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("prefs.db.corrupt-")) << entry.path();
    Reopen();
    EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 77);
}

TEST_F(PreferencesTest, RefusedWriteStillReadsBackAndSaveWritesItLater) {
    Preferences::SetInt("num_coins2", 10);
    Preferences::SetInt("skin", 3);
    {
        OtherConnection other(File());
        // Takes the write lock alone, so the open store can still read but each of its writes is
        // refused.
        ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
        LogCapture log;
        EXPECT_FALSE(Preferences::SetInt("num_coins2", 25));
        EXPECT_FALSE(Preferences::DeleteKey("skin"));
        EXPECT_TRUE(log.Contains("could not write"));
        // The refused set and the refused delete both hold in memory for the rest of the run.
        EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 25);
        EXPECT_FALSE(Preferences::HasKey("skin"));
        EXPECT_FALSE(Preferences::Save());
        other.Exec("ROLLBACK");
    }
    // With the lock gone, one save writes both held changes: the coins become 25 and the skin row
    // goes.
    EXPECT_TRUE(Preferences::Save());
    Reopen();
    EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 25);
    EXPECT_FALSE(Preferences::HasKey("skin"));

    // A refused delete-all is redone whole by the next save.
    Preferences::SetInt("skin", 4);
    {
        OtherConnection other(File());
        ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
        LogCapture log;
        EXPECT_FALSE(Preferences::DeleteAll());
        other.Exec("ROLLBACK");
    }
    // The held delete-all has to reach the file before this new key; the other way round it would
    // take the new level with it.
    EXPECT_TRUE(Preferences::SetInt("curr_level", 2));
    EXPECT_TRUE(Preferences::Save());
    Reopen();
    EXPECT_FALSE(Preferences::HasKey("skin"));
    EXPECT_FALSE(Preferences::HasKey("num_coins2"));
    EXPECT_EQ(Preferences::GetInt("curr_level", 1), 2);
}

TEST_F(PreferencesTest, DumpListsEveryKeyWithTypeAndValue) {
    Preferences::SetInt("num_coins2", 30);
    // The dump must show this as 0.1. Widened plainly to a double, 0.1f would read
    // 0.10000000149011612 and fail the comparison below.
    Preferences::SetFloat("init_ads_delay", 0.1f);
    Preferences::SetString("shop_mask", "101");
    // JSON has no NaN, so the dump is expected to keep the type and give null as the value.
    Preferences::SetFloat("float_nan", std::numeric_limits<float>::quiet_NaN());
    Preferences::SetString("bad\xff", "text\xfe");

    // With exceptions turned off, a text that does not parse gives a discarded value, which is not
    // an object and is caught by the assertion.
    nlohmann::json dump = nlohmann::json::parse(Preferences::DumpJson(), nullptr, false);
    ASSERT_TRUE(dump.is_object()) << Preferences::DumpJson();
    // Counted before the lookups, since operator[] adds a missing key to the object.
    EXPECT_EQ(dump.size(), 5u);
    EXPECT_EQ(dump["num_coins2"], (nlohmann::json{{"type", "int"}, {"value", 30}}));
    EXPECT_EQ(dump["init_ads_delay"], (nlohmann::json{{"type", "float"}, {"value", 0.1}}));
    EXPECT_EQ(dump["shop_mask"], (nlohmann::json{{"type", "string"}, {"value", "101"}}));
    EXPECT_EQ(dump["float_nan"], (nlohmann::json{{"type", "float"}, {"value", nullptr}}));
    // Bytes that are not UTF-8 come out as U+FFFD rather than breaking the dump.
    EXPECT_EQ(dump["bad\xef\xbf\xbd"], (nlohmann::json{{"type", "string"}, {"value", "text\xef\xbf\xbd"}}));
}

namespace {
/// The value of `key` as the store's file holds it, read by another connection; empty when absent.
std::string OnDisk(const fs::path& file, const std::string& key) {
    // A new connection sees what has been committed, including commits still in the write-ahead
    // log, but nothing of an open batch. The key is pasted into the statement, so it must not
    // contain a quote.
    OtherConnection other(file);
    return other.Text(("SELECT value FROM prefs WHERE key = '" + key + "'").c_str());
}
} // namespace

TEST_F(PreferencesTest, BatchLandsInTheFileOnceWhenTheOutermostEnds) {
    Preferences::SetInt("num_coins2", 500);
    {
        Preferences::Batch outer;
        Preferences::SetInt("num_coins2", 0);
        {
            Preferences::Batch inner;
            Preferences::SetInt("skin", 6);
            // The key was never set; a delete without a row to remove must not disturb the batch.
            Preferences::DeleteKey("rew_counter");
        }
        EXPECT_EQ(OnDisk(File(), "num_coins2"), "500") << "the inner batch joined the outer one";
        EXPECT_EQ(OnDisk(File(), "skin"), "");
        Preferences::SetString("shop_mask", "1111111");
        EXPECT_EQ(Preferences::GetInt("skin", 0), 6) << "reads see the batch at once";
    }
    // Read before any close or reopen, so it is the end of the outer batch that wrote the rows.
    EXPECT_EQ(OnDisk(File(), "num_coins2"), "0");
    EXPECT_EQ(OnDisk(File(), "skin"), "6");
    EXPECT_EQ(OnDisk(File(), "shop_mask"), "1111111");
    Reopen();
    // The default is -1 because the stored value is 0, which a default of 0 could not be told
    // from.
    EXPECT_EQ(Preferences::GetInt("num_coins2", -1), 0);
    EXPECT_EQ(Preferences::GetString("shop_mask", ""), "1111111");
}

TEST_F(PreferencesTest, BatchThatCannotBeWrittenLeavesTheFileAsBefore) {
    Preferences::SetInt("num_coins2", 500);
    Preferences::SetInt("skin", 0);
    int rows = 0;
    // The hook is asked for each row and makes the write fail by returning true, here at the third
    // row.
    Preferences::SetWriteFault([&rows](std::string_view) { return ++rows == 3; });
    {
        LogCapture log;
        // Declared after the log capture and so destroyed before it: the commit at the end of this
        // block fails while the log is still being captured.
        Preferences::Batch batch;
        Preferences::SetInt("num_coins2", 0);
        Preferences::SetInt("skin", 6);
        Preferences::SetString("shop_mask", "1111111");
        Preferences::SetInt("skin_to_open", 7);
    }
    // The hook holds a reference to the local `rows`, so it has to be removed before the test
    // returns.
    Preferences::SetWriteFault(nullptr);
    EXPECT_EQ(rows, 3) << "the fourth row is not tried once the third failed";
    // The coins and the skin had passed the hook before the third row failed, yet the file shows
    // neither.
    EXPECT_EQ(OnDisk(File(), "num_coins2"), "500");
    EXPECT_EQ(OnDisk(File(), "skin"), "0");
    EXPECT_EQ(OnDisk(File(), "shop_mask"), "");
    EXPECT_EQ(Preferences::GetInt("skin", 0), 6) << "the run goes on with the change";

    // The next set takes the whole held batch along, in one commit.
    EXPECT_TRUE(Preferences::SetInt("curr_level", 4));
    EXPECT_EQ(OnDisk(File(), "skin"), "6");
    EXPECT_EQ(OnDisk(File(), "shop_mask"), "1111111");
    // Nothing is still held back, so the values read after the reopen do not depend on a later
    // save.
    EXPECT_FALSE(Preferences::HasUnsavedChanges());
    Reopen();
    EXPECT_EQ(Preferences::GetInt("num_coins2", -1), 0);
    EXPECT_EQ(Preferences::GetInt("skin", 0), 6);
    EXPECT_EQ(Preferences::GetString("shop_mask", ""), "1111111");
    // The fourth row, which the failed commit had not come to, arrives with the others.
    EXPECT_EQ(Preferences::GetInt("skin_to_open", 0), 7);
    EXPECT_EQ(Preferences::GetInt("curr_level", 0), 4);
}

TEST_F(PreferencesTest, ProcessKilledInsideABatchCommitLeavesNoneOfIt) {
    Preferences::SetInt("num_coins2", 500);
    Preferences::Close();
    int reported = RunKilledChild(
        m_dir.Path(),
        [](int fd) {
            int rows = 0;
            Preferences::SetWriteFault([&rows](std::string_view) {
                // Dies at the third row, when two rows of the same commit have already been
                // handled.
                if (++rows == 3) ::kill(::getpid(), SIGKILL);
                return false;
            });
            // Reported before the batch, as the child does not survive its commit. It shows that
            // the child opened the store and got this far.
            Report(fd, 1);
            // The batch commits in its destructor as the lambda returns, so the kill comes before
            // the child could reach its exit code.
            Preferences::Batch batch;
            Preferences::SetInt("num_coins2", 0);
            Preferences::SetInt("skin", 6);
            Preferences::SetString("shop_mask", std::string(3000, '1')); // spills over pages
            Preferences::SetInt("skin_to_open", 7);
        },
        0);
    ASSERT_EQ(reported, 1);
    ASSERT_TRUE(Preferences::Open(m_dir.Path()));
    // The 500 was committed before the fork and is what the reopened store has to fall back to.
    EXPECT_EQ(Preferences::GetInt("num_coins2", -1), 500);
    EXPECT_FALSE(Preferences::HasKey("skin"));
    EXPECT_FALSE(Preferences::HasKey("shop_mask"));
}

namespace {
// `said` is the wording expected right after the file's path in the log, and `replace` puts
// something in the place that the test has just cleared.
struct TakenAwayCase {
    const char* name;
    const char* said;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> replace;
};
// The "removed" case has nothing to do, because the test deletes the store's files before it calls
// `replace`.
const TakenAwayCase kTakenAwayCases[] = {
    {"removed", "was removed", [](const fs::path&, const fs::path&) {}},
    {"a folder in its place", "was replaced by a folder",
     [](const fs::path& file, const fs::path&) { fs::create_directory(file); }},
    {"a link to another file in its place", "was replaced by a symbolic link",
     [](const fs::path& file, const fs::path& elsewhere) {
         WriteAll(elsewhere, "someone else's file");
         fs::create_symlink(elsewhere, file);
     }},
    {"another store in its place", "was replaced by another file",
     [](const fs::path& file, const fs::path&) {
         OtherConnection other(file);
         // This one would open without complaint and has coins of its own, so 99999 would turn up
         // if the swapped file were simply used.
         other.Exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
                    "INSERT INTO prefs VALUES ('num_coins2', 'int', 99999)");
     }},
};
} // namespace

TEST_F(PreferencesTest, StoreFileTakenAwayMidRunIsSaidOnceAndWrittenAfresh) {
    for (const auto& c : kTakenAwayCases) {
        SCOPED_TRACE(c.name);
        Preferences::Close();
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            fs::remove_all(entry.path());
        TempDir other;
        const fs::path elsewhere = other.Path() / "elsewhere.db";
        ASSERT_TRUE(Preferences::Open(m_dir.Path()));
        Preferences::SetInt("curr_level", 7);
        Preferences::SetString("shop_mask", "1011");

        // On Linux a deleted file lives on for whoever has it open, so writes to it would succeed
        // and be lost at the end of the run. The store has to notice by itself that its path no
        // longer leads to it.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(File().string() + suffix);
        c.replace(File(), elsewhere);

        LogCapture log;
        // The first set finds the file gone and writes a new one; the second finds that new file
        // in place and has nothing to say.
        EXPECT_TRUE(Preferences::SetInt("num_coins2", 40));
        EXPECT_TRUE(Preferences::SetInt("skin", 2));
        std::vector<std::string> said;
        for (const auto& line : log.lines)
            if (line.find("while the game ran") != std::string::npos) said.push_back(line);
        ASSERT_EQ(said.size(), 1u) << "said once";
        EXPECT_NE(said[0].find(File().string() + " " + c.said), std::string::npos) << said[0];

        // The fresh store holds the whole run, the earlier values too.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
        EXPECT_EQ(OnDisk(File(), "curr_level"), "7");
        EXPECT_EQ(OnDisk(File(), "shop_mask"), "1011");
        EXPECT_EQ(OnDisk(File(), "num_coins2"), "40");
        EXPECT_EQ(OnDisk(File(), "skin"), "2");
        // The file exists only in the link case, where its text must be unchanged.
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(ReadAll(elsewhere), "someone else's file") << "the link was followed";
        }
        Reopen();
        EXPECT_EQ(Preferences::GetInt("curr_level", 1), 7);
        EXPECT_EQ(Preferences::GetInt("num_coins2", 0), 40);
    }
}

TEST_F(PreferencesTest, StoreFileRemovedAfterTheLastWriteIsWrittenAgainAtClose) {
    Preferences::SetInt("curr_level", 9);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(File().string() + suffix);
    {
        LogCapture log;
        // No set follows the removal, so Close is the last chance to notice it and write the
        // values again.
        Preferences::Close();
        EXPECT_TRUE(log.Contains("was removed"));
    }
    ASSERT_TRUE(Preferences::Open(m_dir.Path()));
    EXPECT_EQ(Preferences::GetInt("curr_level", 1), 9);
}

TEST_F(PreferencesTest, LinkInPlaceOfTheStoreAtStartIsMovedAsideNotFollowed) {
    Preferences::Close();
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        fs::remove_all(entry.path());
    TempDir other;
    {
        // The inner block closes this connection, so the file has settled before its bytes are
        // taken for the comparison.
        OtherConnection target(other.Path() / "theirs.db");
        // The linked file has the store's own columns and could be used as one, so it is being a
        // link that has to rule it out.
        target.Exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)");
    }
    const std::string theirs = ReadAll(other.Path() / "theirs.db");
    fs::create_symlink(other.Path() / "theirs.db", File());
    LogCapture log;
    ASSERT_TRUE(Preferences::Open(m_dir.Path()));
    EXPECT_TRUE(log.Contains("moved it to"));
    EXPECT_TRUE(Preferences::SetInt("curr_level", 3));
    // symlink_status looks at the entry itself and does not follow it, so a link left in place
    // would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
    EXPECT_EQ(ReadAll(other.Path() / "theirs.db"), theirs) << "written through the link";
}
