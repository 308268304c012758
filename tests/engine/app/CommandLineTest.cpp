#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct Result {
    int exitCode;
    std::string output; ///< stdout and stderr together
};

Result RunArcpark(const std::string& args) {
    std::string cmd = std::string(ARCPARK_EXE) + " " + args + " 2>&1";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(CommandLine, BrokenContentExitsNonZeroNamingTheFault) {
    TempDir dir;
    dir.Write("scenes/broken.json", R"({"objects": [{"components": [{"type": "NoSuchThing"}]}]})");
    Result r = RunArcpark("--headless --frames 1 --content " + dir.Path().string() + " --data-dir " + dir.Path().string() +
                   "/data --scene scenes/broken.json");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("scenes/broken.json:/objects/0/components/0/type: unknown component 'NoSuchThing'"),
              std::string::npos)
        << r.output;
}

TEST(CommandLine, RefusesMalformedArguments) {
    EXPECT_NE(RunArcpark("--headless --window 12by34").exitCode, 0);
    EXPECT_NE(RunArcpark("--headless --no-such-flag").exitCode, 0);
    Result v = RunArcpark("--version");
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_NE(v.output.find("arcpark "), std::string::npos);
}

TEST(CommandLine, HeadlessRunOfASceneFileOutsideContent) {
    TempDir dir;
    dir.Write("mine.json", R"({"objects": [{"name": "A"}]})");
    Result r = RunArcpark("--headless --frames 3 --data-dir " + dir.Path().string() + "/data --scene " +
                   (dir.Path() / "mine.json").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
}
