#include "TestSupport.h"
#include "services/ClickHouseServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>

namespace {

/// One row of arcpark.events as the game writes it.
std::string Row(const std::string& install, int seq, long long time, const std::string& event, int level = -1,
                int stage = -1, const std::string& params = "{}", std::string session = {}) {
    if (session.empty()) session = install + "-s" + std::to_string(time / 86400);
    nlohmann::ordered_json row = {{"event_id", install + "-" + session + "-" + std::to_string(seq)},
                                  {"install_id", install},
                                  {"session_id", session},
                                  {"seq", seq},
                                  {"time", time},
                                  {"sink", "engine"},
                                  {"event", event}};
    if (level >= 0) row["level"] = level;
    if (stage >= 0) row["stage"] = stage;
    row["build"] = "test";
    row["platform"] = "linux";
    row["params"] = params;
    return row.dump() + "\n";
}

// Two players on two days: stage 1 of level 1 crashes eight shots in nine though the solver
// found wide windows there; stage 2 crashes as often, but its drag window is narrow.
TEST(AnalyticsReport, ChartsEveryViewAndMarksTheStageHarderThanItsWindows) {
    if (!ClickHouseServer::Installed())
        GTEST_SKIP() << "no clickhouse-server here (scripts/deps installs it)";
    ClickHouseServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const long long day0 = 1772442000; // 2026-03-02
    std::string rows;
    int seq = 0;
    for (const std::string install : {"a", "b"}) {
        rows += Row(install, ++seq, day0, "LEVEL_START", 1, -1, R"({"level":1,"day":0})");
        rows += Row(install, ++seq, day0 + 5, "AdImpression", -1, -1,
                    R"({"ad_type":"banner","counter":1,"day":0})");
    }
    for (int i = 0; i < 8; ++i) {
        rows += Row("a", ++seq, day0 + 10 + i, "STAGE_FAIL", 1, 0);
        rows += Row("a", ++seq, day0 + 10 + i, "LEVEL_FAIL", 1, 0);
        rows += Row("b", ++seq, day0 + 10 + i, "STAGE_FAIL", 1, 1);
    }
    rows += Row("a", ++seq, day0 + 30, "STAGE_COMPL", 1, 0);
    rows += Row("b", ++seq, day0 + 30, "STAGE_COMPL", 1, 1);
    rows += Row("a", ++seq, day0 + 31, "CLICK_CONTINUE", 1);
    rows += Row("a", ++seq, day0 + 86400, "LEVEL_COMPL", 1, -1, R"({"level":1,"day":1})");
    const std::string again = Row("a", ++seq, day0 + 86400, "GET_COINS_X2", 1);
    rows += again + again; // a batch sent twice
    // Coins: b's collect paid off a car of 500; a's double-coins video paid 60 and came twice; an
    // older build's collect carried no amount.
    rows += Row("b", ++seq, day0 + 40, "GET_COINS", 1, -1, R"({"level":1,"coins":35,"spent":500,"day":0})");
    rows += Row("a", ++seq, day0 + 40, "GET_COINS", 1, -1, R"({"level":1,"day":0})");
    const std::string doubled = Row("a", ++seq, day0 + 86400 + 5, "REWARDED_OK_GET_COINS_X2", 1, -1,
                                    R"({"level":1,"coins":60,"spent":0,"day":1})");
    rows += doubled + doubled;
    rows += Row("b", ++seq, day0 + 50, "REWARDED_OK_GET_COINS", 1, -1, R"({"level":1,"coins":30,"day":0})");
    // c installs on day 1: level 2 started in one session, then twice more in the next and
    // finished 50 s after that session's first start.
    const long long day1 = day0 + 86400;
    rows += Row("c", ++seq, day1 + 100, "LEVEL_START", 2, -1, R"({"level":2,"day":0})", "c-first");
    rows += Row("c", ++seq, day1 + 1000, "LEVEL_START", 2, -1, R"({"level":2,"day":0})", "c-second");
    rows += Row("c", ++seq, day1 + 1020, "LEVEL_START", 2, -1, R"({"level":2,"day":0})", "c-second");
    rows += Row("c", ++seq, day1 + 1050, "LEVEL_COMPL", 2, -1, R"({"level":2,"day":0})", "c-second");
    std::string answer;
    ASSERT_EQ(HttpPost(server.Url() + "/?query=INSERT%20INTO%20arcpark.events%20FORMAT%20JSONEachRow", rows,
                       answer, 10000, "admin:" + server.Password("admin")),
              200)
        << answer;

    TempDir out;
    out.Write(
        "solve.txt",
        "level 1 stage 1: press 270,480 release 270 (drag +0 px) drag window 60 px distance 0.4 parks\n"
        "level 1 stage 2: press 270,480 release 300 (drag +30 px) drag window 8 px distance 0.1 parks\n");
    const std::string page = (out.Path() / "report.html").string();
    ShellRun run = RunShell(std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/../tools/analytics-report --url " +
                            server.Url() + " --password-file '" + server.PasswordFile("report") + "' -o '" +
                            page + "' --solve '" + (out.Path() / "solve.txt").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex(R"(funnel per level +[0-9.]+ ms)"))) << run.output;

    std::ifstream in(page);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each chart is a PNG inside the page, so that it opens offline.
    std::vector<std::string> charts;
    const std::string alt = "<img alt=\"", src = "\" src=\"data:image/png;base64,";
    for (size_t at = html.find(alt); at != std::string::npos; at = html.find(alt, at + 1)) {
        const size_t altEnd = html.find('"', at + alt.size());
        if (html.compare(altEnd, src.size(), src) != 0) continue;
        const size_t dataEnd = html.find('"', altEnd + src.size());
        if (dataEnd - (altEnd + src.size()) > 1000)
            charts.push_back(html.substr(at + alt.size(), altEnd - at - alt.size()));
    }
    EXPECT_EQ(charts.size(), 6u) << html.substr(0, 2000);
    for (const char* title :
         {"Players and sessions per day", "Retention (each day over the installs old enough",
          "Funnel per level", "Crash rate per stage", "Continue, skip and x2 take-up",
          "Advert impressions per session by type"}) {
        bool found = false;
        for (const auto& c : charts)
            found = found || c.rfind(title, 0) == 0;
        EXPECT_TRUE(found) << title;
    }
    EXPECT_NE(html.find(R"(<tr class="out"><td>1</td><td>1</td><td>9</td><td>89%</td>)"), std::string::npos)
        << "stage 1 stands out";
    EXPECT_NE(html.find(R"(<tr class=""><td>1</td><td>2</td><td>9</td><td>89%</td>)"), std::string::npos)
        << "stage 2 is as hard as its narrow drag window says";
    EXPECT_NE(html.find("<td>x2 pressed per win</td><td>1</td><td>2</td>"), std::string::npos)
        << "x2 pressed once, though its row came twice";
    // Both installed on day 0 and the data ends on day 1: D1 is over both, D3 over none.
    EXPECT_NE(html.find("<tr><td>2026-03-02</td><td>2</td><td>50% (1)</td><td></td>"), std::string::npos)
        << "the cohort's D1, and no D3 for installs too young";
    EXPECT_NE(html.find("<tr><td>1</td><td>2</td><td>1</td><td>50%</td>"), std::string::npos)
        << "level 1: two players reached it, one finished";
    for (const char* line :
         {"<tr><td>win window: collect</td><td>2</td><td>2</td><td>35</td><td>500</td></tr>",
          "<tr><td>win window: double-coins video</td><td>1</td><td>1</td><td>60</td><td>0</td></tr>",
          "<tr><td>shop: coins video</td><td>1</td><td>1</td><td>30</td><td>0</td></tr>",
          "<tr><td>all</td><td>4</td><td></td><td>125</td><td>500</td></tr>",
          "1 of these events come from builds that sent no amounts"})
        EXPECT_NE(html.find(line), std::string::npos) << "coins in and out: " << line;
    // a finished level 1 in a session without a start of it: its attempts count, its time is
    // not known; c's attempts add up over both sessions, its time is the second session's.
    EXPECT_NE(html.find("<tr><td>1</td><td>1</td><td>1.0</td><td>1.0</td><td>–</td><td>–</td></tr>"),
              std::string::npos)
        << "level 1's attempts and no time";
    EXPECT_NE(html.find("<tr><td>2</td><td>1</td><td>3.0</td><td>3.0</td><td>50 s</td><td>50 s</td></tr>"),
              std::string::npos)
        << "level 2: three attempts, 50 s in the session it was finished in";

    // The page as the studio opens it: every chart drawn and in sight. The screenshot stays in
    // the build folder to look at.
    const std::string shot = std::string(ARCPARK_BUILD_DIR) + "/analytics_report.png";
    ShellRun look = RunShell("/usr/bin/python3 " + std::string(ARCPARK_SOURCE_CONTENT_DIR) +
                             "/../tests/tools/report_page_check.py '" + page + "' '" + shot + "'");
    if (look.exitCode == 77) GTEST_SKIP() << "no chromium to open the page in";
    EXPECT_EQ(look.exitCode, 0) << look.output;
    EXPECT_NE(look.output.find("screenshot of the whole page"), std::string::npos) << look.output;
}

} // namespace
