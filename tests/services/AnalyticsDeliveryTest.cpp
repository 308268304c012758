#include "game/GameSceneFixture.h"
#include "services/ClickHouseServer.h"
#include "services/FlakyProxy.h"
#include "tools/collector/CollectorProcess.h"

#include "engine/platform/EventOutbox.h"
#include "engine/platform/EventQueue.h"
#include "engine/platform/EventSender.h"
#include "services/Analytics.h"
#include "services/LineFile.h"

#include <csignal>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

/// What the game wrote to its files: every event by id, as "sink event params".
std::map<std::string, std::string> FileEvents(const fs::path& data) {
    std::map<std::string, std::string> out;
    LineFile::FlushAll(); // the game in this process
    for (const char* sink : {"main", "engine", "reporter"}) {
        std::ifstream in(data / "analytics" / (std::string(sink) + ".jsonl"));
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::ordered_json::parse(line);
            const std::string id = j.at("id").get<std::string>();
            EXPECT_TRUE(out.emplace(id, std::string(sink) + " " + j.at("event").get<std::string>() + " " +
                                            j.at("params").dump())
                            .second)
                << "id " << id << " given twice";
        }
    }
    return out;
}

/// The event ids waiting in the delivery queue of a data folder.
std::set<std::string> QueuedIds(const fs::path& data) {
    std::set<std::string> out;
    std::ifstream cursorFile(data / "analytics" / "outbox" / "cursor");
    unsigned long long segment = 0, offset = 0;
    cursorFile >> segment >> offset;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data / "analytics" / "outbox", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("q-")) continue;
        const unsigned long long number = std::stoull(name.substr(2, 10));
        if (number < segment) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        if (number == segment) in.seekg(static_cast<std::streamoff>(offset));
        for (std::string line; std::getline(in, line);) {
            const size_t zero = line.find('\0');
            if (zero != std::string::npos) line.resize(zero); // the room after the text
            if (!line.empty()) out.insert(nlohmann::json::parse(line).at("event_id").get<std::string>());
            if (zero != std::string::npos) break;
        }
    }
    return out;
}

/// The same from the table, one entry per row; `final` reads it as merged.
std::multimap<std::string, std::string> StoreEvents(const ClickHouseServer& server, bool final) {
    std::multimap<std::string, std::string> out;
    std::string error;
    std::string text = server.Query(std::string("SELECT event_id, sink, event, params FROM arcpark.events") +
                                        (final ? " FINAL" : "") + " FORMAT JSONEachRow",
                                    &error);
    EXPECT_TRUE(error.empty()) << error;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::ordered_json::parse(line);
        out.emplace(j.at("event_id").get<std::string>(), j.at("sink").get<std::string>() + " " +
                                                             j.at("event").get<std::string>() + " " +
                                                             j.at("params").get<std::string>());
    }
    return out;
}

/// Waits (up to 30 s) until the store holds `count` distinct events: the collector writes a moment
/// after it answered the game.
void WaitForStore(const ClickHouseServer& server, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.Count("SELECT uniqExact(event_id) FROM arcpark.events") < static_cast<long long>(count) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

/// Every event of the files in the store exactly once, and nothing else.
void ExpectExactlyOnce(const std::map<std::string, std::string>& files,
                       const std::multimap<std::string, std::string>& store) {
    EXPECT_EQ(store.size(), files.size());
    for (const auto& [id, text] : files) {
        auto [first, last] = store.equal_range(id);
        ASSERT_EQ(std::distance(first, last), 1) << id << " " << text;
        EXPECT_EQ(first->second, text) << id;
    }
}

pid_t Launch(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

/// Presses in the middle of the screen every few seconds for `seconds`: stages parked and
/// crashed, so events of every sink.
std::string Presses(float seconds) {
    std::string script;
    for (float t = 0.5f; t < seconds; t += 3.0f) {
        char line[96];
        std::snprintf(line, sizeof line, "%.2f down 270 480\n%.2f move 250 480\n%.2f up 250 480\n", t,
                      t + 0.1f, t + 0.4f);
        script += line;
    }
    return script;
}

#define SKIP_WITHOUT_CLICKHOUSE()                                                                            \
    if (!ClickHouseServer::Installed())                                                                      \
    GTEST_SKIP() << "no clickhouse-server here (scripts/deps installs "                                      \
                    "it)"

class DeliveryFromTheCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_CLICKHOUSE();
        std::string error;
        ASSERT_TRUE(m_server.Start(error)) << error;
        ASSERT_TRUE(m_collector.Start(error)) << error;
        m_files.Write("play.txt", Presses(600));
    }
    /// The command line of a headless game that plays the presses; runs until killed without `seconds`.
    std::vector<std::string> Game(float seconds = -1) const {
        std::vector<std::string> args = {
            ARCPARK_EXE,  "--headless",           "--input",         (m_files.Path() / "play.txt").string(),
            "--data-dir", m_data.Path().string(), "--analytics-url", m_collector.Url()};
        if (seconds >= 0) args.insert(args.end(), {"--seconds", std::to_string(seconds)});
        return args;
    }

    ClickHouseServer m_server;
    CollectorProcess m_collector{m_server};
    TempDir m_data, m_files;
};

TEST_F(DeliveryFromTheCommandLine, AHeadlessSessionArrivesExactlyOnce) {
    std::string command;
    for (const auto& a : Game(90))
        command += "'" + a + "' ";
    ShellRun run = RunShell(command);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto files = FileEvents(m_data.Path());
    std::set<std::string> sinks;
    for (const auto& [id, text] : files)
        sinks.insert(text.substr(0, text.find(' ')));
    ASSERT_EQ(sinks, (std::set<std::string>{"engine", "main", "reporter"}))
        << "the session logged to every sink";
    WaitForStore(m_server, files.size());
    ExpectExactlyOnce(files, StoreEvents(m_server, false));

    std::ifstream idFile(m_data.Path() / "analytics" / "install_id");
    std::string installId;
    idFile >> installId;
    EXPECT_EQ(m_server.Query("SELECT DISTINCT install_id FROM arcpark.events"), installId + "\n");
    EXPECT_EQ(m_server.Count("SELECT count() FROM arcpark.events WHERE event = 'LEVEL_START' AND level = 1 "
                             "AND sink IN ('main', 'engine')"),
              2)
        << "the level is a column of its own, from the text of the main sink too";
    EXPECT_EQ(
        m_server.Count("SELECT count() FROM arcpark.events WHERE event = 'STAGE_FAIL' AND isNull(stage)"), 0);
    EXPECT_EQ(
        m_server.Count("SELECT count() FROM arcpark.events WHERE event = 'SHOP_OPEN' AND isNotNull(level)"),
        0);
}

TEST_F(DeliveryFromTheCommandLine, AGameKilledWhileSendingLosesNothingAndCountsNothingTwice) {
    pid_t game = Launch(Game());
    ASSERT_GT(game, 0);
    // Killed between the first insert and the next (they are two seconds apart), with the game
    // still logging: once an insert has landed and the game has logged more since, however
    // slowly a busy machine lets it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const long long stored = m_server.Count("SELECT count() FROM arcpark.events");
        if (stored > 0 && static_cast<long long>(FileEvents(m_data.Path()).size()) > stored) break;
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(game, SIGKILL);
    int status = 0;
    ::waitpid(game, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game was still running when it was killed";
    const size_t firstRun = FileEvents(m_data.Path()).size();
    const long long arrived = m_server.Count("SELECT count() FROM arcpark.events");
    ASSERT_GT(arrived, 0);
    EXPECT_LT(arrived, static_cast<long long>(firstRun))
        << "events were still waiting when the game was killed";

    // The files are written a moment after the queue: the kill may have cost them the last
    // moment's lines, never the queue.
    std::set<std::string> firstRunIds = QueuedIds(m_data.Path());
    for (const auto& [id, text] : StoreEvents(m_server, false))
        firstRunIds.insert(id);
    for (const auto& [id, text] : FileEvents(m_data.Path()))
        EXPECT_TRUE(firstRunIds.contains(id)) << id << " is in the files, neither queued nor delivered";
    ASSERT_GE(firstRunIds.size(), firstRun);
    const size_t onlyQueued = firstRunIds.size() - firstRun;
    EXPECT_LT(onlyQueued, 100u) << "far more than a moment of lines missing from the files";

    // As if the answers to every insert so far had been lost: the next start sends them again.
    std::ofstream(m_data.Path() / "analytics" / "outbox" / "cursor", std::ios::trunc) << "0 0 0\n";
    std::string command;
    for (const auto& a : Game(3))
        command += "'" + a + "' ";
    ShellRun run = RunShell(command);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto files = FileEvents(m_data.Path());
    EXPECT_GT(files.size(), firstRun) << "the second run logged events of its own, under new ids";
    WaitForStore(m_server, files.size() + onlyQueued);
    const auto store = StoreEvents(m_server, true);
    for (const auto& [id, text] : files) {
        auto [first, last] = store.equal_range(id);
        ASSERT_EQ(std::distance(first, last), 1) << id << " " << text;
        EXPECT_EQ(first->second, text) << id;
    }
    EXPECT_EQ(store.size(), files.size() + onlyQueued)
        << "besides the files' events, only those the kill kept from the files";
    EXPECT_EQ(m_server.Count("SELECT uniqExact(event_id) FROM arcpark.events"),
              static_cast<long long>(store.size()));
}

// An update from a build whose event ids were "install-seq": the rows that build queued go out
// with the new build's and arrive; rows the collector refuses for good (an old build's unknown
// sink) are dropped with one line and never posted again.
TEST_F(DeliveryFromTheCommandLine, RowsQueuedByAnOlderBuildArriveAndRowsRefusedForGoodLeaveTheQueue) {
    const std::string install = "00000000000000000000000000c0ffee";
    m_files.Write("install_id", install + "\n");
    fs::create_directories(m_data.Path() / "analytics");
    fs::copy_file(m_files.Path() / "install_id", m_data.Path() / "analytics" / "install_id");
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::set<std::string> oldIds;
    {
        std::string error;
        EventQueue queue(m_data.Path() / "analytics" / "outbox", {}, error);
        ASSERT_TRUE(queue.IsOpen()) << error;
        for (int seq = 1; seq <= 5; ++seq) {
            const std::string id = install + "-" + std::to_string(seq);
            nlohmann::json row = {{"event_id", id},
                                  {"install_id", install},
                                  {"session_id", "0123456789abcdef"},
                                  {"seq", seq},
                                  {"time", now - 3600},
                                  {"sink", seq > 3 ? "debug" : "engine"},
                                  {"event", "LEVEL_START"},
                                  {"level", 1},
                                  {"build", "0.0.9"},
                                  {"platform", "linux"},
                                  {"params", R"({"level":1,"day":0})"}};
            ASSERT_TRUE(queue.Append(row.dump()));
            if (seq <= 3) oldIds.insert(id);
        }
    }
    std::string command;
    for (const auto& a : Game(4))
        command += "'" + a + "' ";
    ShellRun run = RunShell(command);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto files = FileEvents(m_data.Path());
    WaitForStore(m_server, files.size() + oldIds.size());
    const auto store = StoreEvents(m_server, true);
    for (const std::string& id : oldIds)
        EXPECT_EQ(store.count(id), 1u) << id << ": a row of the older build";
    EXPECT_EQ(store.size(), files.size() + oldIds.size()) << "the new build's events, and the older build's";
    EXPECT_TRUE(QueuedIds(m_data.Path()).empty()) << "the refused rows are not kept to be sent again";
    const std::string said = "Analytics: the collector refused 2 event rows for good (unknown_sink)";
    EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("refused", run.output.find(said) + said.size()), std::string::npos)
        << "said once: " << run.output;
    EXPECT_EQ(m_collector.Metric("arcpark_collector_rows_refused_total{reason=\"unknown_sink\"}"), 2)
        << "posted once";
}

// What each answer does with the batch: only the collector's refusal of the rows themselves drops
// them; a key it does not know, a limit, an outage or another server's error keeps them.
TEST(DeliveryAnswers, OnlyRowsRefusedForGoodLeaveTheQueueUnsent) {
    using Kind = EventSender::Answer::Kind;
    const struct {
        long status;
        const char* body;
        size_t lines;
        Kind kind;
        size_t refused;
        const char* reason;
    } cases[] = {
        {200, R"({"accepted":10,"refused":0})", 10, Kind::Delivered, 0, ""},
        {200, R"({"accepted":7,"refused":3,"reasons":{"bad_id":1,"unknown_sink":2}})", 10, Kind::Delivered, 3,
         "bad_id, unknown_sink"},
        {200, R"({"accepted":0,"refused":99})", 10, Kind::Delivered, 10, ""},
        {200, "not the collector's answer", 10, Kind::Delivered, 0, ""},
        {400, "a proxy's error page", 10, Kind::Failed, 0, ""},
        {413, "", 10, Kind::TooLarge, 0, "HTTP 413: a row too large"},
        {413, "", 1, Kind::Refused, 1, "HTTP 413: a row too large"},
        {401, "", 10, Kind::Failed, 0, ""},
        {404, "", 10, Kind::Failed, 0, ""},
        {429, "", 10, Kind::Failed, 0, ""},
        {500, "", 10, Kind::Failed, 0, ""},
        {503, "", 10, Kind::Failed, 0, ""},
        {0, "", 10, Kind::Failed, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        const EventSender::Answer a = EventSender::Understand(c.status, c.body, c.lines);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.refused, c.refused);
        EXPECT_EQ(a.reason, c.reason);
    }
}

TEST(DeliveryAddress, OneThatIsNotHttpIsRefusedWithoutBeingEchoed) {
    TempDir data;
    ShellRun run = RunShell(std::string(ARCPARK_EXE) + " --headless --frames 1 --data-dir '" +
                            data.Path().string() + "' --analytics-url 'ftp://user:secret@store'");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("--analytics-url (23 characters) is not an http:// or https:// address"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("secret"), std::string::npos) << "the address may hold credentials";
}

TEST(DeliveryQueue, AfterACleanExitTheFilesHoldEveryEventTheQueueHolds) {
    // No server: every row stays queued, so the queue is the record of what was logged.
    TempDir data, files;
    files.Write("play.txt", Presses(60));
    ShellRun run = RunShell(std::string(ARCPARK_EXE) + " --headless --seconds 60 --input '" +
                            (files.Path() / "play.txt").string() + "' --data-dir '" + data.Path().string() +
                            "' --analytics-url http://127.0.0.1:9");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::set<std::string> inFiles;
    for (const auto& [id, text] : FileEvents(data.Path()))
        inFiles.insert(id);
    const std::set<std::string> queued = QueuedIds(data.Path());
    EXPECT_GT(queued.size(), 10u) << "the session logged events";
    EXPECT_EQ(inFiles, queued) << "the files' last lines were written before the game ended";
}

/// The real game scene in this process, delivering to a store with short waits.
class DeliveryInPlay : public GameScene {
protected:
    void SetUp() override {
        SKIP_WITHOUT_CLICKHOUSE();
        GameScene::SetUp();
    }
    void TearDown() override {
        EventOutbox::Shutdown(std::chrono::milliseconds(0));
        GameScene::TearDown();
    }
    void StartDelivery(const std::string& url) {
        EventOutbox::Settings settings;
        settings.sender.url = url;
        settings.sender.key = CollectorProcess::BuildKey();
        settings.sender.interval = std::chrono::milliseconds(200);
        settings.sender.firstRetry = std::chrono::milliseconds(100);
        settings.sender.longestRetry = std::chrono::milliseconds(400);
        EventOutbox::Start(settings);
    }
    /// Plays on (frames keep coming) until `done` or 30 s of real time.
    template <class Done> bool PlayUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            RunFor(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static void SendSome(int count) {
        for (int i = 0; i < count; ++i)
            Analytics::SendEvent("CLICK_CONTINUE", "level", i);
    }
};

TEST_F(DeliveryInPlay, EventsLoggedWhileTheCollectorIsDownAllArriveOnceItIsUp) {
    ClickHouseServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CollectorProcess collector(server); // its port chosen, not running yet
    StartDelivery(collector.Url());
    Start();
    RunFor(3);
    SendSome(300);
    ASSERT_TRUE(PlayUntil([] { return EventOutbox::Counters().failures >= 2; }));
    ASSERT_TRUE(collector.Start(error)) << error;
    SendSome(300);
    const size_t logged = FileEvents(m_data.Path()).size();
    ASSERT_TRUE(PlayUntil([&] {
        return server.Count("SELECT count() FROM arcpark.events") >= static_cast<long long>(logged);
    })) << EventOutbox::Counters().sentLines
        << " of " << logged << " sent";
    ExpectExactlyOnce(FileEvents(m_data.Path()), StoreEvents(server, false));
}

// A batch larger than the collector takes (413) is halved until it fits; nothing is dropped.
TEST_F(DeliveryInPlay, ABatchTooLargeForTheCollectorGoesInHalves) {
    ClickHouseServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CollectorProcess collector(server);
    ASSERT_TRUE(collector.Start(error)) << error;
    EventOutbox::Settings settings;
    settings.sender.url = collector.Url();
    settings.sender.key = CollectorProcess::BuildKey();
    settings.sender.batchLines = 8000;                  // the collector takes at most 5000 rows a post
    settings.sender.interval = std::chrono::seconds(2); // all of them queued by the first post
    EventOutbox::Start(settings);
    Start();
    SendSome(3500); // 7000 rows, two sinks each
    const size_t logged = FileEvents(m_data.Path()).size();
    ASSERT_TRUE(PlayUntil([&] {
        return server.Count("SELECT uniqExact(event_id) FROM arcpark.events") >=
               static_cast<long long>(logged);
    })) << collector.Log();
    const auto files = FileEvents(m_data.Path()); // with what the frames logged since
    WaitForStore(server, files.size());
    EXPECT_GE(collector.Metric("arcpark_collector_requests_total{status=\"413\"}"), 1);
    EXPECT_EQ(EventOutbox::Counters().refused, 0u);
    ExpectExactlyOnce(files, StoreEvents(server, true));
}

TEST_F(DeliveryInPlay, AFailingOrHangingServerHoldsNoFrameAndGetsEverythingOnceItRecovers) {
    ClickHouseServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CollectorProcess collector(server);
    ASSERT_TRUE(collector.Start(error)) << error;
    FlakyProxy proxy(collector.Url());
    proxy.SetMode(FlakyProxy::Mode::Fail);
    StartDelivery(proxy.Url());
    Start();
    SendSome(100);
    ASSERT_TRUE(PlayUntil([&] { return proxy.Failed() >= 3; }));

    proxy.SetMode(FlakyProxy::Mode::Hang);
    ASSERT_TRUE(PlayUntil([&] { return proxy.Hanging() == 1; }));
    // An insert is held unanswered; the game plays on and logs as if nothing were wrong.
    RunFor(5);
    SendSome(200);
    EXPECT_EQ(proxy.Hanging(), 1) << "the frames ran while the insert hung";

    proxy.SetMode(FlakyProxy::Mode::Forward);
    const size_t logged = FileEvents(m_data.Path()).size();
    ASSERT_TRUE(PlayUntil([&] {
        return server.Count("SELECT uniqExact(event_id) FROM arcpark.events") >=
               static_cast<long long>(logged);
    })) << server.Count("SELECT uniqExact(event_id) FROM arcpark.events")
        << " of " << logged << "\n"
        << collector.Log();
    ExpectExactlyOnce(FileEvents(m_data.Path()), StoreEvents(server, true));
}

} // namespace
