#include "engine/platform/EventQueue.h"
#include "TestSupport.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/EventOutbox.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Row(int n) {
    return "{\"n\":" + std::to_string(n) + "}";
}

std::vector<std::string> Rows(int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n)
        out.push_back(Row(n));
    return out;
}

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
    EXPECT_EQ(queue.DropOverflow(), 0u);
}

TEST(EventQueue, BrokenLinesAreSkippedAndANewRunNeverWritesOntoHalfALine) {
    TempDir dir;
    dir.Write("q-0000000001.jsonl", Row(1) + "\nnot json\n" + Row(2) + "\n{\"n\":3");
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
    if (child == 0) {
        std::string error;
        EventQueue queue(dir.Path(), limits, error);
        for (int n = 1; n <= 7; ++n)
            if (!queue.Append(Row(n))) ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string error;
    EventQueue queue(dir.Path(), limits, error);
    ASSERT_TRUE(queue.IsOpen()) << error;
    ASSERT_TRUE(queue.Append(Row(8)));
    EventQueue::Batch batch = queue.Peek(100);
    EXPECT_EQ(batch.lines, Rows(1, 8));
    queue.Commit(batch.end);
    EXPECT_EQ(queue.Dropped(), 0u) << "the room after the text is no broken line";
}

class Outbox : public ::testing::Test {
protected:
    void SetUp() override { DataDir::Set(m_data.Path()); }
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
    EXPECT_GT(EventOutbox::NextSequence(), seen.back());
    EXPECT_EQ(EventOutbox::EventId(7), install + "-" + EventOutbox::SessionId() + "-7");

    TempDir other;
    DataDir::Set(other.Path());
    EXPECT_NE(EventOutbox::InstallId(), install);
    EXPECT_EQ(EventOutbox::NextSequence(), 1u);
}

} // namespace
