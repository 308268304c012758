/*
 * Checks where the game keeps its data and how it opens and replaces files there. The first tests
 * cover the lookup from the environment and an override given to DataDir::Set, the later ones the
 * refusal to follow symbolic links, first by direct calls and then by running the game itself. The
 * environment, the current folder and the override belong to the whole process, so each test that
 * changes one puts it back before it ends.
 */
#include "engine/platform/DataDir.h"

#include "engine/core/Log.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
/// Sets or clears an environment variable for the life of the object.
class EnvOverride {
public:
    // The old value is copied before the change, because the pointer from getenv may not survive
    // setenv. A null value clears the variable, while an empty string sets it to empty, which the
    // lookup cases need to tell apart.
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
    // Empty when the variable was not set before, so that the destructor clears it again and does
    // not leave it as an empty string.
    std::optional<std::string> m_old;
};

struct LookupCase {
    const char* name;
    const char* xdg;
    const char* home;
    const char* expect;
};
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
        // Both overrides end with each pass of the loop, so no row sees the values of the one
        // before.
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
    // The mask drops the file type bits. What remains must give access to the owner and to nobody
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A relative override is taken from the current folder, once.
    const fs::path cwd = fs::current_path();
    // The current folder is changed back before the path is read, so the result is right only if
    // Set resolved the relative path at once.
    fs::current_path(scratch.Path());
    DataDir::Set("rel");
    fs::current_path(cwd);
    EXPECT_EQ(DataDir::Path(), scratch.Path() / "rel");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "rel"));
    // An empty path drops the override, which would otherwise outlive this test.
    DataDir::Set({});
}

TEST(DataDir, FolderThatCannotBeMadeIsReported) {
    TempDir scratch;
    // A plain file where a parent folder is needed makes creation fail whatever rights the user
    // has.
    std::ofstream(scratch.Path() / "plain-file") << "x";
    const fs::path wanted = scratch.Path() / "plain-file" / "arcpark";
    LogCapture log;
    DataDir::Set(wanted);
    EXPECT_EQ(DataDir::Path(), wanted);
    DataDir::Set({});
    // One line after Set, Path and a second Set, so the failure is reported once and not at each
    // call. Path still returns the folder asked for.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(wanted.string()), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("not a folder"), std::string::npos) << log.lines[0];
}

TEST(DataDir, OwnFilesAreNotOpenedThroughLinks) {
    TempDir dir;
    TempDir elsewhere;
    // Written only so that the folder exists and can hold the link made below.
    dir.Write("plain/old.txt", "");
    fs::create_directory_symlink(elsewhere.Path(), dir.Path() / "linked");
    elsewhere.Write("theirs.txt", "theirs");
    fs::create_symlink(elsewhere.Path() / "theirs.txt", dir.Path() / "plain" / "link.txt");
    struct Case {
        const char* relative;
        bool opens;
        const char* said;
    };
    const Case cases[] = {
        {"plain/new.txt", true, ""},
        {"made/on/the/way.txt", true, ""},
        {"linked/new.txt", false, "linked is a symbolic link, not a folder of the game's own"},
        {"plain/link.txt", false, "link.txt is a symbolic link, not a file of the game's own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        std::string error;
        // Gives a descriptor that the caller must close, or a negative number and a message.
        // Missing folders on the way are created, but a link is refused both as a folder and as
        // the file itself.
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
    // The refusals must also have had no effect: the target keeps its text and no new file appears
    // behind the linked folder.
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
    // Gives the game settings to fetch, so that it has a reason to write its cache at the name now
    // taken by a link.
    dir.Write("remote.json", R"({"coins_per_rewarded": 45})");
    ShellRun run = RunShell(std::string(ARCPARK_EXE) + " --headless --frames 60 --data-dir " + data.string() +
                            " --remote-settings " + (dir.Path() / "remote.json").string());
    // A refused analytics folder must not stop the game, so the run still has to end with success.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("analytics is a symbolic link, not a folder of the game's own"),
              std::string::npos)
        << run.output;
    std::vector<fs::path> there;
    for (const auto& entry : fs::directory_iterator(elsewhere.Path()))
        there.push_back(entry.path().filename());
    EXPECT_EQ(there, std::vector<fs::path>{"cache.json"});
    std::ifstream cache(elsewhere.Path() / "cache.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cache), {}), "someone else's");
    // symlink_status looks at the entry itself. A plain status check would follow a link that was
    // still there and pass wrongly.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "remote_settings.json")))
        << "the fetched settings are cached in a file of the game's own";
}
