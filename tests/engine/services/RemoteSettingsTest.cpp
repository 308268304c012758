/*
 * Runs RemoteSettings against a small local HTTP server and local files, and checks the values it
 * serves, the cache it keeps and the completed events it sends. A fetch is handled by a worker,
 * whose result waits in the main thread's queue until MainThread::Drain delivers it, so the tests
 * drain that queue themselves and count the events that arrive. The settings, timeout and data
 * folder are shared by the whole process, so the fixture stops any earlier run first and puts
 * things back afterwards.
 */
#include "engine/services/RemoteSettings.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/DataDir.h"

#include "TestHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
const char* kDocV1 = R"({"coins_per_rewarded": 45, "ad_interstitial_rewarded_interval": false,
                         "url_instargam": "https://example.org/arcpark"})";
// Against the first document this one changes a value, adds a key and drops two, so a single
// switch shows all three effects.
const char* kDocV2 = R"({"coins_per_rewarded": 60, "skip_levels_num": 5})";

struct Completion {
    bool fromServer;
    bool settingsChanged;
    int responseCode;
};

// Records each completed event in order of arrival, together with whether it ran on the thread
// that set up the test.
class RemoteSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Ok());
        // Ends whatever run an earlier test left, before the folder and the timeout change under
        // it.
        RemoteSettings::Shutdown();
        DataDir::Set(m_dir.Path());
        // Shorter than the 10 s that WaitForCompletions allows, so a request without an answer
        // ends in an event the test can see rather than in a failed wait.
        RemoteSettings::SetTimeout(5s);
        m_mainThread = std::this_thread::get_id();
        m_listener = RemoteSettings::AddCompletedListener([this](bool fromServer, bool changed, int code) {
            m_completions.push_back({fromServer, changed, code});
            // Once false it stays false, so one event on another thread is enough to fail
            // TearDown's check.
            m_onMainThread = m_onMainThread && std::this_thread::get_id() == m_mainThread;
        });
    }
    void TearDown() override {
        // The order matters: the worker is stopped first, then the queue is emptied while the
        // listener's fixture still exists, and the listener goes last.
        RemoteSettings::Shutdown();
        MainThread::Drain();
        RemoteSettings::RemoveCompletedListener(m_listener);
        RemoteSettings::SetTimeout(10s);
        DataDir::Set({});
        EXPECT_TRUE(m_onMainThread) << "a completed event ran off the main thread";
    }

    /// Runs the main thread's queue, as the frame loop does, until `count` events have arrived.
    void WaitForCompletions(size_t count, std::chrono::milliseconds limit = 10s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_completions.size() < count && std::chrono::steady_clock::now() < deadline) {
            MainThread::Drain();
            std::this_thread::sleep_for(2ms);
        }
        // The count must match exactly, so an event too many fails as well as one too few.
        ASSERT_EQ(m_completions.size(), count) << "no completed event within " << limit.count() << " ms";
    }
    void ExpectLast(bool fromServer, bool changed, int code) {
        ASSERT_FALSE(m_completions.empty());
        const Completion& c = m_completions.back();
        EXPECT_EQ(c.fromServer, fromServer);
        EXPECT_EQ(c.settingsChanged, changed);
        EXPECT_EQ(c.responseCode, code);
    }
    /// Starts on `path` serving `kDocV1` with an ETag and waits for the answer.
    void StartWithV1(const std::string& path = "/settings") {
        // The route's fields are the status, the body, the ETag, the redirect target and whether
        // the server stalls instead of answering.
        m_server.SetRoute(path, {200, kDocV1, "\"v1\"", "", false});
        RemoteSettings::Start(m_server.Url(path));
        // Counts from the events already there, so the helper also works in a test that has
        // received some before.
        WaitForCompletions(m_completions.size() + 1);
        ExpectLast(true, true, 200);
        ASSERT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 45);
    }

    TempDir m_dir;
    TestHttpServer m_server;
    std::vector<Completion> m_completions;
    std::thread::id m_mainThread;
    bool m_onMainThread = true;
    int m_listener = 0;
};
} // namespace

TEST_F(RemoteSettingsTest, UnchangedDocumentAnswersNotModified) {
    // Nothing has been started yet, so the default comes back.
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 30);
    StartWithV1();
    EXPECT_FALSE(RemoteSettings::GetBool("ad_interstitial_rewarded_interval", true));
    EXPECT_EQ(RemoteSettings::GetString("url_instargam", "default"), "https://example.org/arcpark");
    EXPECT_EQ(RemoteSettings::GetInt("skip_levels_num", 3), 3);
    ASSERT_EQ(m_server.Requests().size(), 1u);
    // There is no earlier document, so the first request must not offer a tag.
    EXPECT_EQ(m_server.Requests()[0].ifNoneMatch, "");

    RemoteSettings::Fetch();
    WaitForCompletions(2);
    // 304 counts as an answer from the server that changed nothing; the values from the first
    // document stay in use.
    ExpectLast(true, false, 304);
    // The tag goes back exactly as received, quotes included.
    EXPECT_EQ(m_server.Requests().back().ifNoneMatch, "\"v1\"");
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 45);

    m_server.SetRoute("/settings", {200, kDocV2, "\"v2\"", "", false});
    RemoteSettings::Fetch();
    WaitForCompletions(3);
    ExpectLast(true, true, 200);
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 60);
    EXPECT_EQ(RemoteSettings::GetInt("skip_levels_num", 3), 5);
    // Keys the new document dropped read their defaults again.
    EXPECT_FALSE(RemoteSettings::HasKey("url_instargam"));
}

TEST_F(RemoteSettingsTest, CachedDocumentIsUsedFromStartUp) {
    StartWithV1();
    RemoteSettings::Shutdown();

    // A new run: the cached values hold before any answer, and the cached tag is offered.
    RemoteSettings::Start(m_server.Url("/settings"));
    // Read before the queue is drained, so the value can only come from the cache.
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 45);
    WaitForCompletions(2);
    ExpectLast(true, false, 304);
    EXPECT_EQ(m_server.Requests().back().ifNoneMatch, "\"v1\"");

    // The tag belongs to its source: another address gets a plain request.
    m_server.SetRoute("/other", {200, kDocV2, "", "", false});
    RemoteSettings::Start(m_server.Url("/other"));
    // Changing the source does not clear the values: the last document serves until the new
    // address has answered.
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 45);
    WaitForCompletions(3);
    ExpectLast(true, true, 200);
    EXPECT_EQ(m_server.Requests().back().ifNoneMatch, "");
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 60);

    // A damaged cache is ignored with a log line.
    RemoteSettings::Shutdown();
    // The JSON breaks off inside an array. The document cached before this had 60, so the default
    // 30 below shows that nothing was taken from the damaged file.
    std::ofstream(m_dir.Path() / "remote_settings.json") << "{\"source\": 3, \"document\": [";
    LogCapture log;
    RemoteSettings::Start("");
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 30);
    EXPECT_TRUE(log.Contains("ignored the cache"));
}

TEST_F(RemoteSettingsTest, TimeoutKeepsValuesAndLaterFetchesWork) {
    StartWithV1();
    RemoteSettings::SetTimeout(300ms);
    // The server accepts the request and then holds back its answer, so the transfer runs into the
    // 300 ms limit.
    m_server.SetRoute("/settings", {200, "", "", "", true});
    LogCapture log;
    RemoteSettings::Fetch();
    WaitForCompletions(2);
    // Code 0 stands for no HTTP answer at all, unlike a refused document, which keeps its status.
    ExpectLast(false, false, 0);
    // The words in brackets are libcurl's own text for a timeout.
    EXPECT_TRUE(log.Contains("RemoteSettings: no answer from " + m_server.Url("/settings") +
                             " (Timeout was reached); playing with the saved settings"));
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 45);

    m_server.SetRoute("/settings", {200, kDocV2, "", "", false});
    RemoteSettings::Fetch();
    WaitForCompletions(3);
    ExpectLast(true, true, 200);
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 60);
}

namespace {
// The status is both what the server sends and what the completed event must report.
struct RejectedCase {
    const char* name;
    int status;
    std::string body;
};

// Where a body has room for it, it sets coins_per_rewarded to 99, so a document that was applied
// in part would show instead of the 45 from before. The oversized one has padding as long as the
// limit by itself, so the text around it takes it over.
const RejectedCase kRejected[] = {
    {"not JSON", 200, "coins_per_rewarded=99"},
    {"empty body", 200, ""},
    {"array", 200, "[{\"coins_per_rewarded\": 99}]"},
    {"bare string", 200, "\"coins_per_rewarded\""},
    {"nested object", 200, R"({"coins_per_rewarded": 99, "nested": {"a": 1}})"},
    {"array value", 200, R"({"coins_per_rewarded": 99, "list": [1, 2]})"},
    {"null value", 200, R"({"coins_per_rewarded": 99, "gone": null})"},
    {"cut short", 200, R"({"coins_per_rewarded": 99, "skip)"},
    {"trailing text", 200, R"({"coins_per_rewarded": 99} {"skip_levels_num": 1})"},
    {"key given twice", 200, R"({"coins_per_rewarded": 99, "coins_per_rewarded": 98})"},
    {"not UTF-8", 200, "{\"coins_per_rewarded\": 99, \"bad\xff\": 1}"},
    {"too large", 200,
     "{\"coins_per_rewarded\": 99, \"pad\": \"" + std::string(RemoteSettings::kMaxDocumentBytes, 'x') +
         "\"}"},
    {"server error", 500, R"({"coins_per_rewarded": 99})"},
    {"not found", 404, R"({"coins_per_rewarded": 99})"},
};
} // namespace

TEST_F(RemoteSettingsTest, RejectedAnswersKeepThePreviousValues) {
    StartWithV1();
    for (const auto& c : kRejected) {
        SCOPED_TRACE(c.name);
        m_server.SetRoute("/settings", {c.status, c.body, "", "", false});
        LogCapture log;
        size_t before = m_completions.size();
        RemoteSettings::Fetch();
        WaitForCompletions(before + 1);
        // A status of 200 is not enough: with a body that is refused the event still says that
        // nothing came from the server, but passes on the code.
        ExpectLast(false, false, c.status);
        EXPECT_TRUE(log.Contains("kept the previous values"));
        EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 45);
        // These keys stand in some of the refused bodies, so they would give away a document that
        // was taken over up to its fault.
        EXPECT_FALSE(RemoteSettings::HasKey("nested"));
        EXPECT_FALSE(RemoteSettings::HasKey("skip_levels_num"));
    }
    // Nothing rejected reached the cache either.
    RemoteSettings::Shutdown();
    RemoteSettings::Start("");
    EXPECT_EQ(RemoteSettings::GetInt("coins_per_rewarded", 30), 45);
    EXPECT_EQ(RemoteSettings::GetString("url_instargam", "default"), "https://example.org/arcpark");
}

TEST_F(RemoteSettingsTest, OnlyWebAddressesGoToTheNetwork) {
    // Well-formed settings, so if the file were read, the key would exist and the checks below
    // would fail.
    const fs::path local = m_dir.Path() / "planted.json";
    std::ofstream(local) << R"({"coins_per_rewarded": 1})";
    RemoteSettings::SetTimeout(1s);

    // A redirect may not lead to another scheme: not to a file, and not to FTP (which curl would
    // otherwise follow; here it would connect to this same server).
    const std::string ftp =
        "ftp://127.0.0.1:" + m_server.Url("").substr(m_server.Url("").rfind(':') + 1) + "/x";
    LogCapture log;
    for (const std::string& target : {"file://" + local.string(), ftp}) {
        SCOPED_TRACE(target);
        m_server.SetRoute("/redirect", {302, "", "", target, false});
        size_t before = m_completions.size();
        int connections = m_server.Connections();
        RemoteSettings::Start(m_server.Url("/redirect"));
        WaitForCompletions(before + 1);
        ExpectLast(false, false, 0);
        // The one new connection is the request for the redirect itself.
        EXPECT_EQ(m_server.Connections(), connections + 1);
        EXPECT_FALSE(RemoteSettings::HasKey("coins_per_rewarded"));
    }

    // Other schemes as the source are refused before any transfer.
    const int connections = m_server.Connections();
    for (const std::string& source : {"file://" + local.string(), ftp}) {
        SCOPED_TRACE(source);
        size_t before = m_completions.size();
        RemoteSettings::Start(source);
        // A refused source still ends in a completed event, so whoever waits for one is not left
        // hanging.
        WaitForCompletions(before + 1);
        ExpectLast(false, false, 0);
        EXPECT_FALSE(RemoteSettings::HasKey("coins_per_rewarded"));
    }
    EXPECT_TRUE(log.Contains("unsupported source"));
    EXPECT_EQ(m_server.Connections(), connections);
}

TEST_F(RemoteSettingsTest, ShutdownAbandonsAStalledFetchAtOnce) {
    RemoteSettings::SetTimeout(60s);
    m_server.SetRoute("/settings", {200, "", "", "", true});
    RemoteSettings::Start(m_server.Url("/settings"));
    // Waits up to 500 * 10 ms = 5 s for the request to arrive, so that the shutdown meets a
    // transfer under way and not one still to begin.
    for (int i = 0; i < 500 && m_server.Requests().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(m_server.Requests().size(), 1u);

    auto begin = std::chrono::steady_clock::now();
    RemoteSettings::Shutdown();
    // Far below the transfer's own 60 s limit: the worker was woken, not timed out.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    // Draining after the shutdown shows that the abandoned fetch left no event in the queue.
    MainThread::Drain();
    EXPECT_TRUE(m_completions.empty());

    // An answer already posted but not yet delivered belongs to the stopped run: dropped.
    const fs::path file = m_dir.Path() / "settings.json";
    std::ofstream(file) << kDocV1;
    RemoteSettings::Start(file.string());
    // The cache file shows that the worker has taken in the document. The queue is not drained
    // while waiting, so the event stays undelivered.
    for (int i = 0; i < 500 && !fs::exists(m_dir.Path() / "remote_settings.json"); ++i)
        std::this_thread::sleep_for(10ms);
    // Gives the worker time to post its event after it has written the cache.
    std::this_thread::sleep_for(50ms);
    RemoteSettings::Shutdown();
    MainThread::Drain();
    EXPECT_TRUE(m_completions.empty());
}

namespace {
// Holds one value for each way a conversion can succeed or fail; 18446744073709551615 is the
// largest unsigned 64-bit number and fits no signed type of that size.
const char* kTypedDoc = R"({"i": 5, "neg": -7, "f": 2.5, "whole": 3.0, "big": 1e12, "huge": 1e300,
    "t": true, "ts": "TRUE", "fs": "false", "s": "text", "u": 18446744073709551615})";

struct IntCase {
    const char* key;
    int expect;
};
// The test's default is -1, so that stands for a refused conversion. 3.0 reads as 3 because
// nothing is lost, while 2.5 has a fraction, 1e12 and the unsigned value are out of range, and
// neither true nor text is taken for a number.
const IntCase kInts[] = {{"i", 5},  {"neg", -7}, {"whole", 3}, {"f", -1},      {"big", -1},
                         {"u", -1}, {"t", -1},   {"s", -1},    {"missing", -1}};
struct FloatCase {
    const char* key;
    float expect;
};
// An integer widens to a float, but 1e300 is far beyond the largest float, about 3.4e38, and gives
// the default instead of infinity.
const FloatCase kFloats[] = {{"i", 5.0f},     {"f", 2.5f},  {"big", 1e12f},
                             {"huge", -1.0f}, {"s", -1.0f}, {"t", -1.0f}};
struct BoolCase {
    const char* key;
    bool defaultValue;
    bool expect;
};
// Where a value has to be understood, the default is its opposite. "text" is tried with both
// defaults, which shows that it is the default that comes back and not a fixed answer.
const BoolCase kBools[] = {{"t", false, true}, {"ts", false, true}, {"fs", true, false},
                           {"s", true, true},  {"s", false, false}, {"i", true, true}};
struct StringCase {
    const char* key;
    const char* expect;
};
// "TRUE" also reads as a bool, but as a string it keeps its case. Numbers and bools are not turned
// into text.
const StringCase kStrings[] = {{"s", "text"}, {"ts", "TRUE"}, {"i", "default"}, {"t", "default"}};
} // namespace

TEST_F(RemoteSettingsTest, LocalFileValuesReadAsAsked) {
    const fs::path file = m_dir.Path() / "settings.json";
    std::ofstream(file) << kTypedDoc;
    int extraCalls = 0;
    // Added and removed again before the start, so it must not hear of the fetch that follows.
    int extra = RemoteSettings::AddCompletedListener([&](bool, bool, int) { ++extraCalls; });
    RemoteSettings::RemoveCompletedListener(extra);

    RemoteSettings::Start(file.string());
    // Delivered by the main thread's queue only, never straight from the worker.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(m_completions.empty());
    WaitForCompletions(1);
    // A local file that could be read reports the same as a web answer, with code 200.
    ExpectLast(true, true, 200);
    EXPECT_EQ(extraCalls, 0);

    for (const auto& c : kInts)
        EXPECT_EQ(RemoteSettings::GetInt(c.key, -1), c.expect) << c.key;
    for (const auto& c : kFloats)
        EXPECT_EQ(RemoteSettings::GetFloat(c.key, -1.0f), c.expect) << c.key;
    for (const auto& c : kBools)
        EXPECT_EQ(RemoteSettings::GetBool(c.key, c.defaultValue), c.expect) << c.key;
    for (const auto& c : kStrings)
        EXPECT_EQ(RemoteSettings::GetString(c.key, "default"), c.expect) << c.key;

    LogCapture log;
    RemoteSettings::Start((m_dir.Path() / "missing.json").string());
    WaitForCompletions(2);
    ExpectLast(false, false, 0);
    EXPECT_TRUE(log.Contains("cannot be read"));
    // The missing file changes nothing: the values of the file read before it stay in use.
    EXPECT_EQ(RemoteSettings::GetInt("i", -1), 5);
}

TEST_F(RemoteSettingsTest, AListenerAddedLateHearsEveryFetchOnceAndInOrder) {
    m_dir.Write("settings.json", kDocV1);
    RemoteSettings::Start((m_dir.Path() / "settings.json").string());
    WaitForCompletions(1);

    std::vector<int> late;
    // The fetch is already over at this point, so the listener is told of it afterwards, through
    // the queue.
    int lateId =
        RemoteSettings::AddCompletedListener([&late](bool, bool, int code) { late.push_back(code); });
    EXPECT_TRUE(late.empty()) << "not from inside AddCompletedListener";
    MainThread::Drain();
    EXPECT_EQ(late, std::vector<int>{200});

    RemoteSettings::Fetch();
    WaitForCompletions(2);
    // The wait ends with the early listener's event; this drain delivers whatever is still queued
    // for the late one.
    MainThread::Drain();
    EXPECT_EQ(late, (std::vector<int>{200, 200}));
    EXPECT_EQ(m_completions.size(), 2u) << "the early listener is not told twice";
    // The listener refers to the local `late`, so it has to be removed before the test returns.
    RemoteSettings::RemoveCompletedListener(lateId);
}

TEST_F(RemoteSettingsTest, ALocalFileCanBeAwaitedSoTheFirstFrameHasItsValues) {
    m_dir.Write("settings.json", kDocV2);
    RemoteSettings::Start((m_dir.Path() / "settings.json").string());
    // The wait covers the worker's part alone. The event is still in the queue afterwards and
    // needs the drain that follows.
    ASSERT_TRUE(RemoteSettings::WaitForLocalAnswer(5s));
    MainThread::Drain(); // the frame loop's first drain
    EXPECT_EQ(RemoteSettings::GetInt("skip_levels_num", 3), 5);
    ASSERT_EQ(m_completions.size(), 1u);

    m_server.SetRoute("/settings", {200, kDocV1, "", "", false});
    RemoteSettings::Start(m_server.Url("/settings"));
    // Returns false for a web source, whose answer then arrives in the usual way through the
    // queue.
    EXPECT_FALSE(RemoteSettings::WaitForLocalAnswer(5s)) << "only local files are awaited";
    WaitForCompletions(2);
}
