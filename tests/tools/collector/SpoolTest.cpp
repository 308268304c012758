/*
 * Writes numbered rows to a spool on disk and reads them back, to show that none is lost, repeated
 * or reordered. Append adds whole lines to segment files, Read returns a batch from the cursor on,
 * and only Commit of the batch's end moves the cursor and gives room back. A batch that was read
 * but not committed is therefore read again, also after a restart. The tests cover segment
 * borders, a torn last line, many writers at once and a full spool.
 */
#include "tools/collector/Spool.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The rows carry their number, so a gap, a repeat or a swap shows in the text. Their length grows
// with the digits: 10 bytes up to row 9, 11 up to 99 and 12 up to 999, newline included.
std::string Rows(int from, int count) {
    std::string out;
    for (int i = from; i < from + count; ++i)
        out += "{\"row\":" + std::to_string(i) + "}\n";
    return out;
}

/// Every row from the cursor on, committing each batch.
std::vector<std::string> Drain(Spool& spool, size_t batchRows, size_t batchBytes = 1 << 20) {
    std::vector<std::string> out;
    // The bound ends the loop even if the spool were to report pending bytes without handing out
    // rows; the caller's row count then fails instead of the test hanging.
    for (int guard = 0; guard < 100000; ++guard) {
        Spool::Batch b = spool.Read(batchRows, batchBytes);
        if (b.rows == 0 && spool.Pending() == 0) break;
        std::string error;
        EXPECT_TRUE(spool.Commit(b.end, error)) << error;
        // Cuts the body at its newlines and leaves them out of the rows. This relies on the body
        // ending in a newline, as a batch holds whole lines.
        for (size_t start = 0; start < b.body.size();) {
            const size_t end = b.body.find('\n', start);
            out.push_back(b.body.substr(start, end - start));
            start = end + 1;
        }
    }
    return out;
}

TEST(Spool, RowsComeOutInOrderAcrossSegmentsAndFinishedSegmentsGo) {
    TempDir dir;
    Spool::Limits limits;
    // The 200 rows take 100 + 990 + 1200 = 2290 bytes, so they spread over several segments.
    limits.segmentBytes = 1000;
    Spool spool(dir.Path(), limits);
    std::string error;
    ASSERT_TRUE(spool.Open(error)) << error;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(spool.Append(Rows(i * 10, 10), error)) << error;
    EXPECT_EQ(spool.Pending(), Rows(0, 200).size());
    // 37 does not divide the ten rows of an append, so batches end in the middle of appends and
    // have to go on from there.
    const auto rows = Drain(spool, 37);
    ASSERT_EQ(rows.size(), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(rows[static_cast<size_t>(i)], "{\"row\":" + std::to_string(i) + "}");
    EXPECT_EQ(spool.Pending(), 0u);
    // Finding "seg-" at position 0 means the name starts with it, and the comparison adds 0 or 1.
    // Other files in the directory do not count.
    size_t segments = 0;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        segments += e.path().filename().string().rfind("seg-", 0) == 0;
    EXPECT_EQ(segments, 1u) << "only the segment being written is left";
}

// A writer that fell behind the games takes what waits in several segments in one batch, up to
// its limits, so that one insert a second catches up.
TEST(Spool, AReadTakesRowsOfSeveralSegmentsUpToItsLimits) {
    TempDir dir;
    Spool::Limits limits;
    limits.segmentBytes = 1000;
    Spool spool(dir.Path(), limits);
    std::string error;
    ASSERT_TRUE(spool.Open(error)) << error;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(spool.Append(Rows(i * 10, 10), error)) << error;
    size_t segments = 0;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        segments += e.path().filename().string().rfind("seg-", 0) == 0;
    ASSERT_GE(segments, 3u);

    // These rows take 1690 bytes, more than a segment of 1000 holds.
    Spool::Batch b = spool.Read(150, 1 << 20);
    EXPECT_EQ(b.rows, 150u) << "past the first segment's end";
    EXPECT_EQ(b.body, Rows(0, 150));
    const size_t bytes = Rows(0, 45).size();
    // Nothing was committed since the read above, so this one starts at row 0 again. Its 485 bytes
    // run out long before its 1000 rows.
    EXPECT_EQ(spool.Read(1000, bytes).body, Rows(0, 45)) << "no more bytes than asked";
    // Commits the end of the first batch; the read in between moved nothing.
    ASSERT_TRUE(spool.Commit(b.end, error)) << error;
    EXPECT_EQ(spool.Pending(), Rows(150, 50).size());
    b = spool.Read(1000, 1 << 20);
    EXPECT_EQ(b.body, Rows(150, 50));
    ASSERT_TRUE(spool.Commit(b.end, error)) << error;
    EXPECT_EQ(spool.Pending(), 0u);
    EXPECT_EQ(spool.Read(1000, 1 << 20).rows, 0u);
}

TEST(Spool, ARestartReadsOnFromTheCursorAndDropsAHalfWrittenLine) {
    TempDir dir;
    std::string error;
    {
        // The inner scope destroys this spool before a second one opens the same directory, as a
        // restart would.
        Spool spool(dir.Path(), {});
        ASSERT_TRUE(spool.Open(error)) << error;
        ASSERT_TRUE(spool.Append(Rows(0, 10), error));
        Spool::Batch b = spool.Read(4, 1 << 20);
        ASSERT_EQ(b.rows, 4u);
        ASSERT_TRUE(spool.Commit(b.end, error));
        // Read but never committed: the store may not have them.
        EXPECT_EQ(spool.Read(3, 1 << 20).rows, 3u);
    }
    // A kill in the middle of a write left part of a line no game was told was kept.
    fs::path segment;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        if (e.path().filename().string().rfind("seg-", 0) == 0) segment = e.path();
    // The missing newline is what marks the line as unfinished.
    std::ofstream(segment, std::ios::app) << "{\"row\":99";
    Spool spool(dir.Path(), {});
    ASSERT_TRUE(spool.Open(error)) << error;
    // Rows 4 to 9 are 60 bytes; the 9 bytes of the torn line are not counted.
    EXPECT_EQ(spool.Pending(), Rows(4, 6).size());
    // Appending after the restart shows that the new rows do not get glued to the torn line.
    ASSERT_TRUE(spool.Append(Rows(10, 2), error));
    const auto rows = Drain(spool, 100);
    std::vector<std::string> expected;
    for (int i = 4; i < 12; ++i)
        expected.push_back("{\"row\":" + std::to_string(i) + "}");
    EXPECT_EQ(rows, expected);
}

TEST(Spool, AppendsFromManyThreadsAreAllKeptOnceAndAFullSpoolSaysSo) {
    TempDir dir;
    Spool::Limits limits;
    limits.segmentBytes = 64 << 10;
    limits.maxBytes = 1 << 20;
    Spool spool(dir.Path(), limits);
    std::string error;
    ASSERT_TRUE(spool.Open(error)) << error;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // A string for each call, because the threads would race on the shared one.
                std::string why;
                // Thread t writes the numbers from t * 1000 to t * 1000 + 499, so no two threads
                // write the same row and a set can reveal repeats.
                EXPECT_TRUE(spool.Append(Rows(t * 1000 + i * 10, 10), why)) << why;
            }
        });
    for (auto& t : threads)
        t.join();
    const auto rows = Drain(spool, 1000);
    EXPECT_EQ(rows.size(), 16u * 500u);
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());

    // Past its room the spool refuses, and takes rows again once the store took some.
    std::string big(100 << 10, 'x');
    big += '\n';
    int taken = 0;
    // Each append is 102,401 bytes. Ten make 1,024,010, within the 1,048,576 allowed; an eleventh
    // would pass it. The count relies on the drain above having emptied the spool first.
    while (spool.Append(big, error))
        ++taken;
    EXPECT_EQ(taken, 10);
    EXPECT_NE(error.find("the spool is full"), std::string::npos) << error;
    EXPECT_FALSE(spool.HasRoom(big.size())) << "the collector can say so before reading a post";
    // 24,566 bytes are still free, so a small append fits where a big one does not.
    EXPECT_TRUE(spool.HasRoom(10));
    Spool::Batch b = spool.Read(1, 1 << 20);
    ASSERT_EQ(b.rows, 1u) << "a row longer than the batch's bytes still comes out whole";
    EXPECT_EQ(b.body, big);
    // Committing the one row frees its 102,401 bytes, just what the next append needs.
    ASSERT_TRUE(spool.Commit(b.end, error));
    EXPECT_TRUE(spool.Append(big, error)) << error;
}

} // namespace
