/*
 * Runs a real collector process in front of a real ClickHouse server and checks what becomes of
 * posted rows: stored, refused, limited, spooled or set aside. A 200 only means that the collector
 * has taken the rows; the insert comes later, so the tests poll the store or the collector's
 * metrics before they compare. The fixture owns the store, and each test's collectors are locals,
 * so they are stopped before the store goes.
 */
#include "tools/collector/CollectorProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// Shared by all rows, so an event_id differs only by install and sequence: the same arguments to
// GameRows give the same ids again, which makes a resend.
const std::string kSession = "00112233aabbccdd";

/// `count` rows of one install as the game queues them, from sequence `from`.
std::string GameRows(const std::string& install, int from, int count) {
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string out;
    for (int seq = from; seq < from + count; ++seq)
        out += nlohmann::json{{"event_id", install + "-" + kSession + "-" + std::to_string(seq)},
                              {"install_id", install},
                              {"session_id", kSession},
                              {"seq", seq},
                              {"time", now},
                              {"sink", "engine"},
                              {"event", "LEVEL_START"},
                              {"level", 1},
                              {"build", "test"},
                              {"platform", "linux"},
                              {"params", R"({"level":1,"day":0})"}}
                   .dump() +
               "\n";
    return out;
}

// Pads to 32 hex digits, so Install(10) is thirty zeros and "0a"; the buffer has room for these
// and the closing null.
std::string Install(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%032x", n);
    return text;
}

// Tries the condition at once and then every 50 ms, so it must bear being called many times. It is
// tried once more after the last sleep, before the deadline is looked at.
template <class Done> bool WaitFor(Done done, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class CollectorInFront : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ClickHouseServer::Installed())
            GTEST_SKIP() << "no clickhouse-server here (scripts/deps installs it)";
        std::string error;
        ASSERT_TRUE(m_store.Start(error)) << error;
    }
    // Counts distinct ids, so a row inserted twice does not disturb the waits that use it.
    long long Stored() const { return m_store.Count("SELECT uniqExact(event_id) FROM arcpark.events"); }
    ClickHouseServer m_store;
};

TEST_F(CollectorInFront, TakesOnlyTheBuildsRowsAndWritesThemInFewLargeInserts) {
    // This follows CollectorProcess's own "--interval-ms 200" on the command line, and the limit
    // of one insert a second below rests on the later value.
    CollectorProcess collector(m_store, {"--interval-ms", "1000"});
    std::string error, answer;
    ASSERT_TRUE(collector.Start(error)) << error;

    EXPECT_EQ(collector.Post(GameRows(Install(1), 1, 5), answer, "not-the-key"), 401) << answer;
    EXPECT_EQ(collector.Post(GameRows(Install(1), 1, 5), answer, ""), 401) << answer;

    // 40 games post in the same second; a bad row is refused on its own.
    std::string mixed = GameRows(Install(1), 1, 3) + "{\"event_id\":\"x\"}\n" + GameRows(Install(2), 1, 1);
    ASSERT_EQ(collector.Post(mixed, answer), 200);
    EXPECT_EQ(nlohmann::json::parse(answer),
              (nlohmann::json{{"accepted", 3},
                              {"refused", 2},
                              {"reasons", {{"another_install", 1}, {"missing_or_mistyped", 1}}}}))
        << "a row of another install in the same batch is refused too";
    const auto posting = std::chrono::steady_clock::now();
    for (int game = 10; game < 50; ++game)
        ASSERT_EQ(collector.Post(GameRows(Install(game), 1, 100), answer), 200) << answer;
    // 3 rows from the mixed post and 40 times 100 from the games. Those are 41 posts taken, hence
    // the bound of 41 on the inserts.
    ASSERT_TRUE(WaitFor([&] { return Stored() == 4003; })) << Stored() << "\n" << collector.Log();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - posting).count();
    const long long inserts = collector.Metric("arcpark_collector_inserts_total{result=\"stored\"}");
    EXPECT_LE(inserts, static_cast<long long>(seconds) + 1) << "at most one insert a second";
    EXPECT_LT(inserts, 41) << "not one per game";
    // Metric gives -1 for a counter that is not listed: the row with only an event_id was counted
    // as missing_or_mistyped, not under this reason.
    EXPECT_EQ(collector.Metric("arcpark_collector_rows_refused_total{reason=\"bad_id\"}"), -1);
    EXPECT_EQ(collector.Metric("arcpark_collector_rows_refused_total{reason=\"missing_or_mistyped\"}"), 1);
    EXPECT_EQ(collector.Metric("arcpark_collector_rows_refused_total{reason=\"another_install\"}"), 1);
    EXPECT_EQ(collector.Metric("arcpark_collector_requests_total{status=\"401\"}"), 2);

    // The same rows again (a game whose answer was lost): the store still has each once.
    ASSERT_EQ(collector.Post(GameRows(Install(10), 1, 100), answer), 200);
    // Waiting for the raw count, 4003 + 100, proves that the resent rows have landed; without it
    // the count of 4003 below could pass before they came. FINAL merges the duplicates while
    // reading.
    ASSERT_TRUE(WaitFor([&] { return m_store.Count("SELECT count() FROM arcpark.events") == 4103; }));
    EXPECT_EQ(m_store.Count("SELECT count() FROM arcpark.events FINAL"), 4003);
}

TEST_F(CollectorInFront, AnInstallOrAnAddressTooFastIsToldToComeBackLater) {
    CollectorProcess collector(m_store, {"--install-rate", "10", "--install-burst", "100", "--address-rate",
                                         "50", "--address-burst", "300"});
    std::string error, answer;
    ASSERT_TRUE(collector.Start(error)) << error;
    ASSERT_EQ(collector.Post(GameRows(Install(1), 1, 100), answer), 200);
    // The first post used up this install's burst of 100, and at 10 rows a second another 50 would
    // need five seconds.
    EXPECT_EQ(collector.Post(GameRows(Install(1), 101, 50), answer), 429) << answer;
    ASSERT_EQ(collector.Post(GameRows(Install(2), 1, 100), answer), 200)
        << "another install has its own limit";
    ASSERT_EQ(collector.Post(GameRows(Install(3), 1, 100), answer), 200);
    // Install 4 has a fresh burst of its own, but three posts of 100 have used the address's 300.
    // The whole post is turned away, so the limited rows add up to 50 + 100 = 150.
    EXPECT_EQ(collector.Post(GameRows(Install(4), 1, 100), answer), 429) << "the address has had its burst";
    ASSERT_TRUE(WaitFor([&] { return Stored() == 300; }));
    EXPECT_EQ(collector.Metric("arcpark_collector_rows_limited_total"), 150);
}

TEST_F(CollectorInFront, RowsAnsweredWithA200SurviveAKillAndTheStoreBeingDown) {
    ClickHouseServer down; // never started: the collector's store is away
    CollectorProcess away(down.Url(), m_store.PasswordFile("collector"));
    std::string error, answer;
    ASSERT_TRUE(away.Start(error)) << error;
    ASSERT_EQ(away.Post(GameRows(Install(1), 1, 500), answer), 200);
    // Several of the default 200 ms intervals, so that an insert is tried and its failure logged
    // before the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    away.Kill(); // after its 200, before any insert could land
    EXPECT_NE(away.Log().find("insert of 500 rows failed"), std::string::npos) << away.Log();

    // The same disk, now with the store up: the spool goes out at the start.
    CollectorProcess back(m_store.Url(), m_store.PasswordFile("collector"));
    // Each CollectorProcess has a folder of its own, so the spool is copied over. This has to come
    // after the kill, when nothing writes to it, and before the start, when it is read.
    fs::create_directories(back.Spool());
    for (const auto& e : fs::directory_iterator(away.Spool()))
        fs::copy_file(e.path(), back.Spool() / e.path().filename(), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(back.Start(error)) << error;
    ASSERT_TRUE(WaitFor([&] { return Stored() == 500; })) << Stored() << "\n" << back.Log();
    back.Stop();
    EXPECT_NE(back.Log().find("0 bytes of rows wait in the spool"), std::string::npos) << back.Log();

    // With the store away for long the spool fills: posts are told to come back later (503), the
    // rows already taken stay, and the post is refused before its rows are read.
    CollectorProcess full(down.Url(), m_store.PasswordFile("collector"), {"--max-spool-mb", "1"});
    ASSERT_TRUE(full.Start(error)) << error;
    int taken = 0;
    long status = 200;
    // Each post carries new sequences (1, 501, 1001 and so on), and only those answered 200 are
    // counted. The cap of 50 ends the loop if the spool never fills; the status is then still 200
    // and the check below fails.
    while (taken < 50 && (status = full.Post(GameRows(Install(2), 1 + taken * 500, 500), answer)) == 200)
        ++taken;
    EXPECT_EQ(status, 503) << answer;
    EXPECT_GT(taken, 2);
    EXPECT_EQ(full.Metric("arcpark_collector_spool_full_total"), 1);
    EXPECT_EQ(full.Metric("arcpark_collector_rows_accepted_total"), taken * 500);
}

TEST_F(CollectorInFront, RowsTheStoreRefusesGoToTheDeadLetterFileAndTheRestFlows) {
    CollectorProcess collector(m_store);
    std::string error, answer;
    ASSERT_TRUE(collector.Start(error)) << error;
    ASSERT_EQ(collector.Post(GameRows(Install(1), 1, 10), answer), 200);
    ASSERT_TRUE(WaitFor([&] { return Stored() == 10; }));
    // The studio drops a column the game still sends.
    m_store.Query("ALTER TABLE arcpark.events DROP COLUMN build", &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(collector.Post(GameRows(Install(1), 11, 20), answer), 200);
    ASSERT_TRUE(WaitFor([&] { return collector.Metric("arcpark_collector_rows_dead_lettered_total") == 20; }))
        << collector.Log();
    EXPECT_NE(collector.Log().find("the store refused 20 rows (Code: 117"), std::string::npos)
        << collector.Log();
    // The counter has reached 20 before the file is opened, so all the refused rows are expected
    // in it.
    std::ifstream dead(collector.Spool() / "dead-letter.ndjson");
    size_t lines = 0;
    for (std::string line; std::getline(dead, line); ++lines)
        EXPECT_EQ(nlohmann::json::parse(line).at("install_id"), Install(1));
    EXPECT_EQ(lines, 20u);
    // Put back: the next rows arrive, nothing is stuck behind the refused ones.
    m_store.Query("ALTER TABLE arcpark.events ADD COLUMN build String AFTER stage", &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(collector.Post(GameRows(Install(1), 31, 5), answer), 200);
    // 10 from before and 5 from now: the 20 refused rows stay in the dead-letter file and are not
    // sent again.
    ASSERT_TRUE(WaitFor([&] { return Stored() == 15; })) << collector.Log();
}

TEST_F(CollectorInFront, ThePageMayPostFromItsOriginOnly) {
    std::string error;
    // Naming an origin here keeps CollectorProcess from adding its usual "--allow-origin *", which
    // would let every page in.
    CollectorProcess strict(m_store.Url(), m_store.PasswordFile("collector"),
                            {"--allow-origin", "https://play.arcpark.example"});
    ASSERT_TRUE(strict.Start(error)) << error;
    // Sends the OPTIONS request a browser makes before a POST with a custom header; -i puts the
    // status line and headers into the output, where the checks look for them.
    auto preflight = [&](const std::string& origin) {
        const std::string command = "curl -s -i -X OPTIONS -H 'Origin: " + origin +
                                    "' -H 'Access-Control-Request-Method: POST' -H "
                                    "'Access-Control-Request-Headers: x-arcpark-key' " +
                                    strict.Url() + "/v1/events";
        return RunShell(command).output;
    };
    const std::string allowed = preflight("https://play.arcpark.example");
    EXPECT_NE(allowed.find("HTTP/1.1 204"), std::string::npos) << allowed;
    EXPECT_NE(allowed.find("Access-Control-Allow-Origin: https://play.arcpark.example"), std::string::npos);
    EXPECT_NE(allowed.find("Access-Control-Allow-Headers: X-Arcpark-Key"), std::string::npos);
    const std::string other = preflight("https://evil.example");
    EXPECT_NE(other.find("HTTP/1.1 403"), std::string::npos) << other;
    EXPECT_EQ(other.find("Access-Control-Allow-Origin"), std::string::npos);
}

} // namespace
