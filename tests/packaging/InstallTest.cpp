#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Outcome = ShellRun;

Outcome Shell(const std::string& cmd) {
    return RunShell(cmd);
}

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// What a desktop player gets from `cmake --install`: the program, its content where the
// program looks for it, a menu entry and an icon; and the installed program runs on its own.
TEST(Install, TheInstalledGameRunsWithItsOwnContentAndHasAMenuEntryAndAnIcon) {
    TempDir prefix;
    Outcome install = Shell(std::string(ARCPARK_CMAKE) + " --install " + Quote(ARCPARK_BUILD_DIR) +
                            " --prefix " + Quote(prefix.Path()));
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const fs::path exe = prefix.Path() / "bin/arcpark";
    const fs::path content = prefix.Path() / "share/arcpark/content";
    ASSERT_TRUE(fs::exists(exe));
    EXPECT_TRUE(fs::exists(content / "scenes/game.json"));
    EXPECT_TRUE(fs::exists(content / "textures/ring.png"));

    const std::string entry = ReadFile(prefix.Path() / "share/applications/arcpark.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=arcpark"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=arcpark"), std::string::npos);
    const std::string icon = ReadFile(prefix.Path() / "share/icons/hicolor/256x256/apps/arcpark.png");
    ASSERT_GE(icon.size(), 24u);
    EXPECT_EQ(icon.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(icon[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(icon[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(icon[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(icon[at + 3]));
    };
    EXPECT_EQ(be32(16), 256u);
    EXPECT_EQ(be32(20), 256u);

    // The shipped game, headless, with no content flag.
    const fs::path data = prefix.Path() / "data";
    Outcome game = Shell(Quote(exe) + " --headless --frames 60 --data-dir " + Quote(data));
    EXPECT_EQ(game.exitCode, 0) << game.output;
    // A scene that exists only in the installed content: found there, so that is where it looks.
    std::ofstream(content / "scenes/installed_only.json") << R"({"objects": [{"name": "Here"}]})";
    Outcome own = Shell(Quote(exe) + " --headless --frames 2 --scene scenes/installed_only.json --data-dir " +
                        Quote(data));
    EXPECT_EQ(own.exitCode, 0) << own.output;
}
