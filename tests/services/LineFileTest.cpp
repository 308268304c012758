/*
 * Lines are written through LineFile and the files on disk are read back to see that none is lost,
 * doubled or out of order. The cases cover the background writer, a change of data folder while
 * lines wait, and a forked process. The fixture points the data folder at a temporary one.
 */
#include "services/LineFile.h"
#include "TestSupport.h"
#include "engine/platform/DataDir.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that does not exist yet gives an empty list, which the wait for the first line relies on.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class LineFiles : public ::testing::Test {
protected:
    void SetUp() override { DataDir::Set(m_data.Path()); }
    void TearDown() override {
        // What still waits is written before the folder setting is cleared and the temporary
        // folder goes.
        LineFile::FlushAll();
        DataDir::Set({});
    }
    TempDir m_data;
};

TEST_F(LineFiles, LinesReachTheFileInOrderOnTheirOwnAndAllAtAFlush) {
    LineFile file("logs/a.jsonl");
    ASSERT_TRUE(file.Write("first"));
    // The writer's thread puts it on disk within a moment, with nobody asking.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Lines(file.Path()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Lines(file.Path()), std::vector<std::string>{"first"});

    std::vector<std::string> want{"first"};
    for (int i = 0; i < 3000; ++i) {
        // The tail grows from 0 to 199 characters and starts over, so lines of many lengths meet
        // whatever buffer is in use.
        want.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 200), 'x'));
        file.Write(want.back());
    }
    LineFile::FlushAll();
    EXPECT_EQ(Lines(file.Path()), want);
}

TEST_F(LineFiles, AnotherDataFolderGetsItsOwnLinesAndTheOldOneKeepsWhatWaited) {
    LineFile file("a.jsonl");
    file.Write("old");
    TempDir other;
    // "old" may still be waiting in memory here; it must go to the folder that was set when it was
    // written.
    DataDir::Set(other.Path());
    file.Write("new");
    LineFile::FlushAll();
    EXPECT_EQ(Lines(m_data.Path() / "a.jsonl"), std::vector<std::string>{"old"});
    EXPECT_EQ(Lines(other.Path() / "a.jsonl"), std::vector<std::string>{"new"});
    // `other` is removed at the end of this test, so the setting must not be left pointing at it.
    DataDir::Set(m_data.Path());
}

TEST_F(LineFiles, AForkedCopyWritesItsOwnLinesAtOnceAndNotTheParentsTwice) {
    LineFile file("a.jsonl");
    for (int i = 0; i < 100; ++i)
        file.Write("parent " + std::to_string(i));
    // The copy has no writer thread and ends without any exit handler, as the solver's do.
    const pid_t child = ::fork();
    // _exit runs no destructors or exit handlers, so the child's line must be on disk by the time
    // Write returns. The parent's waiting lines were copied by the fork and must not be written
    // from here.
    if (child == 0) {
        file.Write("child");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    file.Write("parent after");
    LineFile::FlushAll();
    std::vector<std::string> lines = Lines(file.Path());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "child"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "parent 0"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "parent 99"), 1);
    // 100 lines from the parent, one from the child and one after it.
    EXPECT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines.back(), "parent after");
}

} // namespace
