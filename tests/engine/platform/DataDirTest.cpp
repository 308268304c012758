#include "engine/platform/DataDir.h"

#include "engine/core/Log.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
/// Sets or clears an environment variable for the life of the object.
class EnvOverride {
public:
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
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A relative override is taken from the current folder, once.
    const fs::path cwd = fs::current_path();
    fs::current_path(scratch.Path());
    DataDir::Set("rel");
    fs::current_path(cwd);
    EXPECT_EQ(DataDir::Path(), scratch.Path() / "rel");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "rel"));
    DataDir::Set({});
}

TEST(DataDir, FolderThatCannotBeMadeIsReported) {
    TempDir scratch;
    std::ofstream(scratch.Path() / "plain-file") << "x";
    const fs::path wanted = scratch.Path() / "plain-file" / "arcpark";
    LogCapture log;
    DataDir::Set(wanted);
    EXPECT_EQ(DataDir::Path(), wanted);
    DataDir::Set({});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(wanted.string()), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("not a folder"), std::string::npos) << log.lines[0];
}
