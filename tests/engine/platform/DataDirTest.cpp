/*
 * Checks how the game finds its data folder and that it touches nothing outside it. The early
 * tests call DataDir directly: the lookup through environment variables, an override set in code,
 * and the opening and replacing of single files. The later ones prepare a data folder, start the
 * real executable on it through RunShell, and judge the run by its exit code, its output and the
 * files left behind. DataDir::Set changes state shared by the whole process, so the tests that
 * call it pass an empty path when done, and no later test inherits their folder.
 */
#include "engine/platform/DataDir.h"

#include "engine/core/Log.h"
#include "engine/services/Preferences.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
/// Sets or clears an environment variable for the life of the object.
class EnvOverride {
public:
    // The old value is copied into a string first, because the pointer from getenv may no longer
    // hold after setenv. A null value unsets the variable while "" sets it to empty; the lookup
    // table needs both.
    EnvOverride(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvOverride() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // No value means the variable was not set before, so the destructor removes it instead of
    // leaving it set but empty.
    std::optional<std::string> m_old;
};

struct LookupCase {
    const char* name;
    const char* xdg;
    const char* home;
    const char* expect;
};
// The last three rows end in the same path: an empty, an unset and a relative XDG_DATA_HOME all
// fall back to .local/share under HOME.
const LookupCase kLookups[] = {
    {"XDG_DATA_HOME wins", "/xdg/data", "/home/ann", "/xdg/data/arcpark"},
    {"empty XDG_DATA_HOME", "", "/home/ann", "/home/ann/.local/share/arcpark"},
    {"unset XDG_DATA_HOME", nullptr, "/home/ann", "/home/ann/.local/share/arcpark"},
    {"relative XDG_DATA_HOME is ignored", "data", "/home/ann", "/home/ann/.local/share/arcpark"},
};
} // namespace

TEST(DataDir, LooksUpXdgDataHomeThenHome) {
    for (const auto& c : kLookups) {
        SCOPED_TRACE(c.name);
        // Both overrides live for one pass of the loop, so each row starts from the real
        // environment, even after a failed check.
        EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EnvOverride home("HOME", c.home);
        EXPECT_EQ(DataDir::DefaultPath(), fs::path(c.expect));
    }
}

TEST(DataDir, OverrideIsCreatedWithItsParents) {
    TempDir scratch;
    const fs::path wanted = scratch.Path() / "a" / "b" / "arcpark";
    DataDir::Set(wanted);
    EXPECT_EQ(DataDir::Path(), wanted);
    EXPECT_TRUE(fs::is_directory(wanted));
    struct stat st {};
    ASSERT_EQ(::stat(wanted.c_str(), &st), 0);
    // The mask keeps the nine permission bits. Only the owner may enter: a plain mkdir with 0777
    // under the common umask 022 would give 0755 and fail here.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A relative override is taken from the current folder, once.
    const fs::path cwd = fs::current_path();
    // The current folder belongs to the whole process, so it is changed only around Set and put
    // back before Path is read. A path resolved as late as that would land under cwd and fail the
    // comparison.
    fs::current_path(scratch.Path());
    DataDir::Set("rel");
    fs::current_path(cwd);
    EXPECT_EQ(DataDir::Path(), scratch.Path() / "rel");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "rel"));
    DataDir::Set({});
}

TEST(DataDir, FolderThatCannotBeMadeIsReported) {
    TempDir scratch;
    // A regular file in the middle of the path makes the folder impossible to create for any user,
    // root included, which taking away permissions would not. The temporary stream closes at the
    // end of the statement.
    std::ofstream(scratch.Path() / "plain-file") << "x";
    const fs::path wanted = scratch.Path() / "plain-file" / "arcpark";
    LogCapture log;
    DataDir::Set(wanted);
    // A failure does not move the game to some other folder: the path asked for is still the one
    // returned.
    EXPECT_EQ(DataDir::Path(), wanted);
    DataDir::Set({});
    // Exactly one line, so asking for the path after the failure must not report it again. ASSERT
    // stops the test here if the list is empty, before lines[0] is read.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(wanted.string()), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("not a folder"), std::string::npos) << log.lines[0];
}

TEST(DataDir, OwnFilesAreNotOpenedThroughLinks) {
    TempDir dir;
    TempDir elsewhere;
    dir.Write("plain/old.txt", "");
    fs::create_directory_symlink(elsewhere.Path(), dir.Path() / "linked");
    elsewhere.Write("theirs.txt", "theirs");
    fs::create_symlink(elsewhere.Path() / "theirs.txt", dir.Path() / "plain" / "link.txt");
    struct Case {
        const char* relative;
        bool opens;
        const char* said;
    };
    // The two links sit at different depths: "linked" is a folder on the way to the file,
    // "link.txt" is the last name itself. Both must be refused, each with its own message. The
    // second row needs three folders made before its file can exist.
    const Case cases[] = {
        {"plain/new.txt", true, ""},
        {"made/on/the/way.txt", true, ""},
        {"linked/new.txt", false, "linked is a symbolic link, not a folder of the game's own"},
        {"plain/link.txt", false, "link.txt is a symbolic link, not a file of the game's own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        std::string error;
        // These flags create and append, so a link that was followed would show: theirs.txt would
        // read "theirsx", or new.txt would appear in the other folder. Both are checked after the
        // loop.
        const int fd = DataDir::OpenOwnFile(dir.Path(), c.relative, O_WRONLY | O_CREAT | O_APPEND, error);
        EXPECT_EQ(fd >= 0, c.opens) << error;
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
            EXPECT_TRUE(fs::is_regular_file(dir.Path() / c.relative));
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
    std::ifstream theirs(elsewhere.Path() / "theirs.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
    EXPECT_FALSE(fs::exists(elsewhere.Path() / "new.txt"));

    // The cache's atomic replace: a link at its name is replaced, not written through.
    std::string error;
    ASSERT_TRUE(DataDir::WriteFileAtomically(dir.Path() / "plain" / "link.txt", "ours", error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir.Path() / "plain" / "link.txt"));
    std::ifstream after(elsewhere.Path() / "theirs.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "theirs");
}

// The game run from the command line with its analytics folder and settings cache pointing
// elsewhere: it plays on and writes nothing there.
TEST(DataDir, TheGameWritesNothingThroughLinksInItsDataFolder) {
    TempDir dir;
    TempDir elsewhere;
    const fs::path data = dir.Path() / "data";
    fs::create_directories(data);
    fs::create_directory_symlink(elsewhere.Path(), data / "analytics");
    elsewhere.Write("cache.json", "someone else's");
    fs::create_symlink(elsewhere.Path() / "cache.json", data / "remote_settings.json");
    // The settings come from a local file, so the run has a value to cache and a reason to write
    // at the linked name.
    dir.Write("remote.json", R"({"coins_per_rewarded": 45})");
    ShellRun run = RunShell(std::string(ARCPARK_EXE) + " --headless --frames 60 --data-dir " + data.string() +
                            " --remote-settings " + (dir.Path() / "remote.json").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("analytics is a symbolic link, not a folder of the game's own"),
              std::string::npos)
        << run.output;
    std::vector<fs::path> there;
    for (const auto& entry : fs::directory_iterator(elsewhere.Path()))
        there.push_back(entry.path().filename());
    // The list must match exactly, so it also catches a new file made through the analytics link,
    // not just a change to cache.json.
    EXPECT_EQ(there, std::vector<fs::path>{"cache.json"});
    std::ifstream cache(elsewhere.Path() / "cache.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cache), {}), "someone else's");
    // symlink_status looks at the name itself. Calling is_regular_file on the path would follow a
    // link that was still there and pass wrongly.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "remote_settings.json")))
        << "the fetched settings are cached in a file of the game's own";
}

namespace {
enum class Hostile { Link, Pipe, Folder, HugeSparseFile };

const char* HostileName(Hostile kind) {
    switch (kind) {
    case Hostile::Link:
        return "a link out of the folder";
    case Hostile::Pipe:
        return "a pipe";
    case Hostile::Folder:
        return "a folder";
    case Hostile::HugeSparseFile:
        return "a 2 GB sparse file";
    }
    return "";
}

// Counts lines, not hits: a line that names the path twice still adds one, since the comparison
// yields 0 or 1.
size_t LinesNaming(const std::string& output, const std::string& what) {
    size_t n = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        n += line.find(what) != std::string::npos;
    return n;
}
} // namespace

// Each file and folder the game keeps in its data folder, with a link out of the folder, a pipe,
// a folder (a plain file for the folders) or a huge sparse file in its place: the game follows no
// link, waits on nothing, reads nothing huge whole, says which entry it passed over, and plays on
// with the player's progress.
TEST(DataDir, HostileThingsInPlaceOfItsFilesAreNotFollowedNorWaitedOn) {
    TempDir dir;
    const fs::path seed = dir.Path() / "seed";
    const std::string game = std::string(ARCPARK_EXE) + " --headless --frames 120 --remote-settings " +
                             (dir.Path() / "remote.json").string() + " --analytics-url http://127.0.0.1:9/";
    dir.Write("remote.json", R"({"coins_per_rewarded": 45})");
    // One normal run fills the seed folder with what the game itself writes. Each case below
    // starts from a copy of it.
    ASSERT_EQ(RunShell("timeout 120 " + game + " --data-dir " + seed.string()).exitCode, 0);
    ASSERT_TRUE(Preferences::Open(seed));
    // A known value to look for after each run. The store is closed before the folder is copied,
    // so no copy is taken from a database still open here.
    Preferences::SetInt("num_coins2", 77);
    Preferences::Close();

    struct Entry {
        const char* path;
        bool folder;
    };
    const Entry entries[] = {
        {"prefs.db", false},
        {"prefs.db-wal", false},
        {"prefs.db-shm", false},
        {"remote_settings.json", false},
        {"arcpark.lock", false},
        {"analytics", true},
        {"analytics/main.jsonl", false},
        {"analytics/engine.jsonl", false},
        {"analytics/reporter.jsonl", false},
        {"analytics/sdk.log", false},
        {"analytics/install_id", false},
        {"analytics/sequence", false},
        {"analytics/outbox", true},
        {"analytics/outbox/cursor", false},
        {"analytics/outbox/next.tmp", false},
        {"analytics/outbox/q-0000000001.jsonl", false},
    };
    struct Case {
        std::string name;
        fs::path data;
        fs::path outside; ///< where a link points
        std::string entry;
        Hostile kind;
        // A future can be moved but not copied, which makes the whole Case move-only; hence the
        // std::move when it joins the list.
        std::future<ShellRun> run;
    };
    std::vector<Case> cases;
    for (const Entry& e : entries) {
        for (Hostile kind : {Hostile::Link, Hostile::Pipe, Hostile::Folder, Hostile::HugeSparseFile}) {
            Case c;
            c.name = std::string(e.path) + " as " + HostileName(kind);
            // The index makes the names unique: 16 entries times 4 kinds give case0 to case63,
            // each with its own outside target, so runs side by side cannot disturb one another.
            c.data = dir.Path() / ("case" + std::to_string(cases.size()));
            c.outside = dir.Path() / ("outside" + std::to_string(cases.size()));
            c.entry = e.path;
            c.kind = kind;
            fs::copy(seed, c.data, fs::copy_options::recursive);
            const fs::path at = c.data / e.path;
            // remove_all takes a file or a folder and does not mind a missing one, as the seed run
            // need not have left every entry. The parent is then made for the same reason.
            fs::remove_all(at);
            fs::create_directories(at.parent_path());
            switch (kind) {
            case Hostile::Link:
                if (e.folder) {
                    fs::create_directories(c.outside);
                    fs::create_directory_symlink(c.outside, at);
                } else {
                    std::ofstream(c.outside) << "someone else's";
                    fs::create_symlink(c.outside, at);
                }
                break;
            case Hostile::Pipe:
                // Nothing ever opens the other end, so a plain blocking open of this pipe would
                // wait for good; the timeout turns that into a failure.
                EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
                break;
            case Hostile::Folder:
                if (e.folder)
                    std::ofstream(at) << "a file where a folder belongs";
                else
                    fs::create_directory(at);
                break;
            case Hostile::HugeSparseFile: {
                const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT, 0600);
                // ftruncate sets the length to 2147483648 bytes without writing any data, so the
                // file costs almost no disk. The shift is done in off_t because 2 << 30 does not
                // fit a 32-bit int.
                EXPECT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
                ::close(fd);
                break;
            }
            }
            cases.push_back(std::move(c));
        }
    }
    // A few at a time: each run waits up to two seconds at its end for the store that never answers.
    constexpr size_t kAtOnce = 6;
    // The 64 cases run as ten groups of six and a last one of four; std::min stops that one at the
    // end of the list.
    for (size_t first = 0; first < cases.size(); first += kAtOnce) {
        for (size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
            const std::string command = "timeout 60 " + game + " --data-dir " + cases[i].data.string();
            // The async policy gives each run its own thread; a deferred one would not start until
            // waited for. The command is captured by value because the local string is gone while
            // the thread still runs.
            cases[i].run = std::async(std::launch::async, [command] { return RunShell(command); });
        }
        for (size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i)
            cases[i].run.wait();
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellRun run = c.run.get();
        // timeout exits with 124 when it had to stop the command, which tells a hang from a crash.
        EXPECT_EQ(run.exitCode, 0) << "124 is a hang: " << run.output;
        const std::string named = (c.data / c.entry).string();
        if (c.kind != Hostile::HugeSparseFile) {
            // At least one line so the player can learn which entry was passed over, at most two
            // so the message does not come back on each of the 120 frames. The sparse file is left
            // out: it is a regular file, and no message is demanded for it.
            EXPECT_GE(LinesNaming(run.output, named), 1u) << run.output;
            EXPECT_LE(LinesNaming(run.output, named), 2u) << run.output;
        }
        if (c.kind == Hostile::Link) {
            if (fs::is_directory(c.outside)) {
                EXPECT_TRUE(fs::is_empty(c.outside)) << "written through the link";
            } else {
                std::ifstream outside(c.outside);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(outside), {}), "someone else's");
            }
        }
        std::string json, error;
        ASSERT_TRUE(Preferences::DumpFile(c.data, json, error)) << error << "\n" << run.output;
        const nlohmann::json prefs = nlohmann::json::parse(json);
        EXPECT_TRUE(prefs.contains("first_start_day")) << "the game played and saved: " << json;
        // With prefs.db itself replaced the saved coins are gone, so only a fresh save is expected
        // there. In every other case 77 must survive; a missing key reads as 0 and fails.
        if (c.entry != "prefs.db") {
            EXPECT_EQ(prefs.value("/num_coins2/value"_json_pointer, 0), 77)
                << "the progress is kept: " << json;
        }
    }
}
