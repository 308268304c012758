/*
 * Checks a log writer that puts lines on disk from a thread of its own: their order, a change of
 * data folder, a fork and the size limit. The fixture points the global data folder at a temporary
 * one for each test. As writing is delayed, the tests flush before comparing files, except where
 * the first waits for the thread itself.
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

// A file that does not exist yet reads as no lines, which the polling below counts on.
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
        // Flushed while the temporary folder is still set and m_data still exists.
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
        want.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 200), 'x'));
        file.Write(want.back());
    }
    LineFile::FlushAll();
    EXPECT_EQ(Lines(file.Path()), want);
}

TEST_F(LineFiles, AnotherDataFolderGetsItsOwnLinesAndTheOldOneKeepsWhatWaited) {
    LineFile file("a.jsonl");
    // Nothing flushes before the folder changes, so this line may still be waiting then; it must
    // reach the folder that was set when it was written.
    file.Write("old");
    TempDir other;
    DataDir::Set(other.Path());
    file.Write("new");
    LineFile::FlushAll();
    EXPECT_EQ(Lines(m_data.Path() / "a.jsonl"), std::vector<std::string>{"old"});
    EXPECT_EQ(Lines(other.Path() / "a.jsonl"), std::vector<std::string>{"new"});
    DataDir::Set(m_data.Path());
}

TEST_F(LineFiles, AForkedCopyWritesItsOwnLinesAtOnceAndNotTheParentsTwice) {
    LineFile file("a.jsonl");
    for (int i = 0; i < 100; ++i)
        file.Write("parent " + std::to_string(i));
    // The copy has no writer thread and ends without any exit handler, as the solver's do.
    const pid_t child = ::fork();
    if (child == 0) {
        file.Write("child");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has ended by now, so this must be the last line: 100 + 1 + 1 = 102. Parent lines
    // still waiting at the fork are in the child's memory too, and writing them there would raise
    // the count.
    file.Write("parent after");
    LineFile::FlushAll();
    std::vector<std::string> lines = Lines(file.Path());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "child"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "parent 0"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "parent 99"), 1);
    EXPECT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines.back(), "parent after");
}

// The logs are what fills a disk first: a full file goes aside as "<name>.1", replacing the one
// before, and a fresh one begins, so a log never holds more than two files' worth.
TEST_F(LineFiles, AFullFileGoesAsideAndAFreshOneBeginsSoALogStaysBounded) {
    LineFile file("logs/a.jsonl");
    const std::string filler(200, 'x');
    const int lines = static_cast<int>(3 * LineFile::kRotateBytes / (filler.size() + 8));
    for (int i = 0; i < lines; ++i)
        file.Write(std::to_string(i) + " " + filler);
    LineFile::FlushAll();
    const fs::path older = m_data.Path() / "logs" / "a.jsonl.1";
    EXPECT_LE(fs::file_size(file.Path()), LineFile::kRotateBytes);
    EXPECT_LE(fs::file_size(older), LineFile::kRotateBytes);
    EXPECT_FALSE(fs::exists(m_data.Path() / "logs" / "a.jsonl.2"));
    // The newest lines, in order, across the two files.
    std::vector<std::string> kept = Lines(older);
    for (const std::string& line : Lines(file.Path()))
        kept.push_back(line);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), std::to_string(lines - 1) + " " + filler);
    // stoi stops at the space, which leaves the number of the oldest line kept; from there the
    // numbers must run on without a gap.
    const int first = std::stoi(kept.front());
    EXPECT_GT(first, 0) << "the oldest went";
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], std::to_string(first + static_cast<int>(i)) + " " + filler);
}

} // namespace
