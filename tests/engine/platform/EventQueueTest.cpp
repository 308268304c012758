/*
 * Checks the queue that keeps event lines on disk until they are delivered, and the ids the outbox
 * gives to events. Append writes lines into numbered segment files; Peek reads the oldest
 * undelivered lines without using them up, and Commit with the batch's end marks them delivered.
 * DropOverflow discards whole old segments when a limit is passed, and Dropped counts the lines
 * lost. Several tests open a second queue on the same folder to play the part of a restart, so the
 * first must be gone by then.
 */
#include "engine/platform/EventQueue.h"
#include "TestSupport.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/EventOutbox.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The smallest line the queue takes as valid: Row(3) is {"n":3}.
std::string Row(int n) {
    return "{\"n\":" + std::to_string(n) + "}";
}

// Both ends are included, so Rows(5, 7) holds three rows.
std::vector<std::string> Rows(int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n)
        out.push_back(Row(n));
    return out;
}

// Ten digits padded with zeros, so sorting by name is sorting by number: 10 gives
// q-0000000010.jsonl.
std::string SegmentName(int segment) {
    char name[32];
    std::snprintf(name, sizeof name, "q-%010d.jsonl", segment);
    return name;
}

// Goes by extension, which leaves out the queue's other files such as cursor and next.tmp.
size_t SegmentFiles(const fs::path& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        n += e.path().extension() == ".jsonl";
    return n;
}

TEST(EventQueue, LinesComeBackInOrderAcrossRestartsAndLeaveOnceDelivered) {
    TempDir dir;
    const EventQueue::Limits limits{.capacity = 100, .segmentLines = 3};
    std::string error;
    {
        EventQueue queue(dir.Path(), limits, error);
        ASSERT_TRUE(queue.IsOpen()) << error;
        // Three lines to a segment put the rows in files as 1-3, 4-6 and 7. Committing four lines
        // finishes the first file and stops inside the second, so two files remain.
        for (int n = 1; n <= 7; ++n)
            ASSERT_TRUE(queue.Append(Row(n)));
        EventQueue::Batch batch = queue.Peek(4);
        EXPECT_EQ(batch.lines, Rows(1, 4));
        EXPECT_TRUE(batch.more);
        queue.Commit(batch.end);
        EXPECT_EQ(SegmentFiles(dir.Path()), 2u) << "the first segment is wholly delivered";
        EXPECT_EQ(queue.Peek(100).lines, Rows(5, 7)) << "nothing committed yet is left out";
    }
    // A new run: the uncommitted lines first, then its own, with the last segment filled on.
    EventQueue queue(dir.Path(), limits, error);
    ASSERT_TRUE(queue.Append(Row(8)));
    ASSERT_TRUE(queue.Append(Row(9)));
    EventQueue::Batch batch = queue.Peek(100);
    EXPECT_EQ(batch.lines, Rows(5, 9));
    EXPECT_FALSE(batch.more);
    queue.Commit(batch.end);
    EXPECT_TRUE(queue.Peek(100).lines.empty());
    EXPECT_EQ(queue.Dropped(), 0u);
}

TEST(EventQueue, AFullQueueDropsTheOldestWholeSegmentsAndCountsThem) {
    TempDir dir;
    const EventQueue::Limits limits{.capacity = 6, .segmentLines = 3};
    std::string error;
    {
        EventQueue queue(dir.Path(), limits, error);
        for (int n = 1; n <= 20; ++n)
            ASSERT_TRUE(queue.Append(Row(n)));
        // Two lines of the first segment went out before the server went away.
        EventQueue::Batch sent = queue.Peek(2);
        queue.Commit(sent.end);
        // Kept: at least the 6 newest, as whole segments (13-15, 16-18, 19-20).
        EXPECT_EQ(queue.DropOverflow(), 10u);
        EXPECT_EQ(queue.Peek(100).lines, Rows(13, 20));
    }
    EventQueue queue(dir.Path(), limits, error);
    EXPECT_EQ(queue.Dropped(), 10u) << "the count survives a restart";
    // Eight rows are still more than the capacity, but no whole segment can go without falling
    // below it, so a second call drops nothing.
    EXPECT_EQ(queue.DropOverflow(), 0u);
}

TEST(EventQueue, BrokenLinesAreSkippedAndANewRunNeverWritesOntoHalfALine) {
    TempDir dir;
    dir.Write("q-0000000001.jsonl", Row(1) + "\nnot json\n" + Row(2) + "\n{\"n\":3");
    // The newest segment ends in half a line. Appending straight onto it would give {"n":5{"n":6}
    // and lose row 6 as well.
    dir.Write("q-0000000002.jsonl", Row(4) + "\n{\"n\":5");
    std::string error;
    EventQueue queue(dir.Path(), {.capacity = 100, .segmentLines = 10}, error);
    ASSERT_TRUE(queue.IsOpen()) << error;
    ASSERT_TRUE(queue.Append(Row(6)));
    EventQueue::Batch batch = queue.Peek(100);
    EXPECT_EQ(batch.lines, (std::vector<std::string>{Row(1), Row(2), Row(4), Row(6)}));
    queue.Commit(batch.end);
    EXPECT_EQ(queue.Dropped(), 3u) << "the line that is not JSON and the two halves";
}

TEST(EventQueue, AKilledWriterLeavesEveryLineItAppendedAndTheNextRunGoesOnAfterThem) {
    TempDir dir;
    const EventQueue::Limits limits{.capacity = 100, .segmentLines = 3};
    // The child appends and dies without closing the queue, as under kill -9: the segment it
    // wrote is still as large as its mapping, zeros after the text.
    const pid_t child = ::fork();
    // _exit runs no destructors, so the queue is never closed and the child leaves the parent's
    // temporary folder alone. Exit code 1 tells the parent that an append failed.
    if (child == 0) {
        std::string error;
        EventQueue queue(dir.Path(), limits, error);
        for (int n = 1; n <= 7; ++n)
            if (!queue.Append(Row(n))) ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    // The child must be gone before the folder is opened again, or two queues would work on the
    // same files.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string error;
    EventQueue queue(dir.Path(), limits, error);
    ASSERT_TRUE(queue.IsOpen()) << error;
    // Row 7 is alone in the last segment with zeros behind it. Row 8 has to read back right after
    // it, with no zeros taken for a line of their own.
    ASSERT_TRUE(queue.Append(Row(8)));
    EventQueue::Batch batch = queue.Peek(100);
    EXPECT_EQ(batch.lines, Rows(1, 8));
    queue.Commit(batch.end);
    EXPECT_EQ(queue.Dropped(), 0u) << "the room after the text is no broken line";
}

// The queue's folder is the game's own: a segment that is a link, a pipe or a folder is passed
// over and nothing outside is touched; a line too long for any row is skipped as broken, however
// long, and the rows around it still go.
TEST(EventQueue, ThingsThatAreNotItsSegmentsArePassedOverAndNothingOutsideChanges) {
    TempDir dir;
    TempDir elsewhere;
    elsewhere.Write("theirs.jsonl", Row(100) + "\n");
    fs::create_symlink(elsewhere.Path() / "theirs.jsonl", dir.Path() / "q-0000000001.jsonl");
    ASSERT_EQ(::mkfifo((dir.Path() / "q-0000000002.jsonl").c_str(), 0600), 0);
    // The long line is valid JSON with 1048576 letters in it, so only its length can get it
    // skipped. Rows 1 and 2 on either side show that reading finds the next line again.
    dir.Write("q-0000000003.jsonl",
              Row(1) + "\n{\"long\":\"" + std::string(1 << 20, 'x') + "\"}\n" + Row(2) + "\n");
    fs::create_directory(dir.Path() / "q-0000000004.jsonl");
    // Both links point at names that do not exist yet. Following either one while creating a file
    // would make "cursor" or "next" in the other folder, which the listing further down would
    // show.
    fs::create_symlink(elsewhere.Path() / "cursor", dir.Path() / "cursor");
    fs::create_symlink(elsewhere.Path() / "next", dir.Path() / "next.tmp");
    std::string error;
    {
        // The capture starts before the queue is built, because the messages are expected from
        // opening it: they are checked before anything is appended.
        LogCapture log;
        EventQueue queue(dir.Path(), {.capacity = 100, .segmentLines = 3}, error);
        ASSERT_TRUE(queue.IsOpen()) << error;
        EXPECT_TRUE(log.Contains("q-0000000001.jsonl is not a file of the game's own; passed over"));
        EXPECT_TRUE(log.Contains("cursor is a symbolic link, not a file of the game's own"));
        ASSERT_TRUE(queue.Append(Row(3)));
        queue.PrepareSegment();
        EventQueue::Batch batch = queue.Peek(100);
        EXPECT_EQ(batch.lines, Rows(1, 3)) << "the new rows go after every name taken";
        EXPECT_EQ(queue.Dropped(), 1u) << "the overlong line";
        queue.Commit(batch.end);
    }
    std::vector<fs::path> there;
    for (const auto& entry : fs::directory_iterator(elsewhere.Path()))
        there.push_back(entry.path().filename());
    EXPECT_EQ(there, std::vector<fs::path>{"theirs.jsonl"});
    std::ifstream theirs(elsewhere.Path() / "theirs.jsonl");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), Row(100) + "\n");

    // A link in place of the folder itself is not followed either.
    fs::create_directory_symlink(elsewhere.Path(), dir.Path() / "linked");
    // A refused folder throws nothing: the object exists but is not open, and the reason is in
    // error.
    EventQueue linked(dir.Path() / "linked", {}, error);
    EXPECT_FALSE(linked.IsOpen());
    EXPECT_NE(error.find("linked is a symbolic link, not a folder of the game's own"), std::string::npos)
        << error;
}

// However many rows fit in the line limit, the queue keeps no more bytes than it may.
TEST(EventQueue, AQueueOverItsBytesDropsTheOldestWholeSegments) {
    TempDir dir;
    // The line limit is far out of reach, so only the bytes can cause a drop: 1000 rows of a
    // little over 1000 bytes make about 1 MB against 65536 bytes.
    const EventQueue::Limits limits{.capacity = 1000000, .segmentLines = 100, .maxBytes = 64 * 1024};
    std::string error;
    EventQueue queue(dir.Path(), limits, error);
    ASSERT_TRUE(queue.IsOpen()) << error;
    const std::string pad(1000, 'p');
    for (int n = 1; n <= 1000; ++n)
        ASSERT_TRUE(queue.Append("{\"n\":" + std::to_string(n) + ",\"pad\":\"" + pad + "\"}"));
    EXPECT_GT(queue.DropOverflow(), 0u);
    uint64_t bytes = 0;
    // At 100 rows to a segment, rows 901 to 1000 belong in segment 10. That one is left out of the
    // sum because the newest segment is kept whatever its size, and about 100 KB of rows is over
    // the limit by itself.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().extension() == ".jsonl" && entry.path().filename() != SegmentName(10))
            bytes += entry.file_size();
    EXPECT_LE(bytes, limits.maxBytes) << "the full segments left";
    const EventQueue::Batch batch = queue.Peek(2000);
    ASSERT_FALSE(batch.lines.empty());
    // The comma after the number makes the match exact, so 1000 cannot be the start of a longer
    // number.
    EXPECT_NE(batch.lines.back().find("\"n\":1000,"), std::string::npos) << "the newest rows stay";
}

class Outbox : public ::testing::Test {
protected:
    void SetUp() override { DataDir::Set(m_data.Path()); }
    // The outbox is shut down while the data folder is still the test's own; only then is the
    // override cleared. m_data outlives both steps, as the fixture is destroyed after TearDown.
    void TearDown() override {
        EventOutbox::Shutdown(std::chrono::milliseconds(0));
        DataDir::Set({});
    }
    TempDir m_data;
};

TEST_F(Outbox, SequenceNumbersNeverRepeatForAnInstallAndAnotherInstallGetsItsOwnId) {
    const std::string install = EventOutbox::InstallId();
    EXPECT_EQ(install.size(), 32u);
    std::vector<uint64_t> seen;
    for (int i = 0; i < 3; ++i)
        seen.push_back(EventOutbox::NextSequence());
    EXPECT_EQ(seen, (std::vector<uint64_t>{1, 2, 3}));
    const std::string session = EventOutbox::SessionId();
    EventOutbox::Shutdown(std::chrono::milliseconds(0)); // the game quits and starts again
    EXPECT_EQ(EventOutbox::InstallId(), install);
    EXPECT_NE(EventOutbox::SessionId(), session);
    // Greater, not equal to 4: numbers may be skipped across a restart, but none may come twice.
    EXPECT_GT(EventOutbox::NextSequence(), seen.back());
    // An event id joins install, session and number, so the same number in two runs still gives
    // two ids.
    EXPECT_EQ(EventOutbox::EventId(7), install + "-" + EventOutbox::SessionId() + "-7");

    TempDir other;
    // No shutdown comes first here: the outbox has to notice the new folder by itself, with a new
    // install id and its count starting from 1 again.
    DataDir::Set(other.Path());
    EXPECT_NE(EventOutbox::InstallId(), install);
    EXPECT_EQ(EventOutbox::NextSequence(), 1u);
}

} // namespace
