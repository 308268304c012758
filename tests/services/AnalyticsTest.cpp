/*
 * Sends events through Analytics, EventReporter and AnalyticsSdk, then checks what reached the
 * sinks named main, engine and reporter. The fixture's Last and Events give parsed events, while
 * FileText gives the raw file where key order or exact text matters. The tests lean on the
 * fixture's clock and data folder, so the day and the files are under their control. Where log
 * lines count, a LogCapture is made before the first send.
 */
#include "game/GameSceneFixture.h"

#include "persistence/CoreConfig.h"
#include "services/Analytics.h"
#include "services/AnalyticsSdk.h"
#include "services/EventReporter.h"
#include "services/LineFile.h"

#include <fstream>
#include <sstream>

namespace {

using AnalyticsSinks = FreshPlayer;

// Flushes first so that lines still waiting in LineFile are on disk before the read. A file that
// cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& p) {
    LineFile::FlushAll();
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(AnalyticsSinks, EventsByNameCarryNoDay) {
    Analytics::SendEvent("SHOP_OPEN");
    EventReporter::SendEvent("click_instargam");
    EXPECT_EQ(Last("main", "SHOP_OPEN").params, nlohmann::json::object());
    EXPECT_EQ(Last("engine", "SHOP_OPEN").params, nlohmann::json::object());
    EXPECT_EQ(Last("reporter", "click_instargam").params, nlohmann::json::object());
    EXPECT_TRUE(Events("reporter").size() == 1 && Events("main").size() == 1)
        << "each facade feeds its own sinks";
}

TEST_F(AnalyticsSinks, ParametersKeepTheirOrderAndGainTheDay) {
    // This has to run before the clock moves: with the first start on day 0, adding 72 hours makes
    // the events below carry day 3.
    Stats::Instance(); // the first start is today
    m_now += std::chrono::hours(24 * 3);
    Analytics::SendEvent("RATE_WND_RATE_US", "level", 4, "stars", 5);
    std::string line = FileText(m_data.Path() / "analytics" / "main.jsonl");
    // The raw text is searched because a parsed nlohmann::json object sorts its keys and would
    // hide the order. This sink writes numbers as text, so 4 becomes "4" and the day "3"; the
    // reporter's file below keeps the day as a number.
    EXPECT_NE(line.find(R"("params":{"level":"4","stars":"5","day":"3"})"), std::string::npos) << line;
    EventReporter::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "skip");
    std::string reporter = FileText(m_data.Path() / "analytics" / "reporter.jsonl");
    EXPECT_NE(reporter.find(R"("params":{"ad_type":"rewarded","placement":"skip","day":3})"),
              std::string::npos)
        << reporter;
}

TEST_F(AnalyticsSinks, TheMainSinksTextValuesReadBackWhateverTheyHold) {
    AnalyticsSdk::LogEvent("ODD", {{"quote", "a \"b\" \\ c\n\t\x01"},
                                   {"accent", "\xc3\xa9t\xc3\xa9"},
                                   {"broken", "ab\xff"},
                                   {"level", "7"},
                                   {"level", "8"}});
    // The byte 0xff is not valid UTF-8, so it is expected back as the replacement character
    // U+FFFD, bytes ef bf bd.
    const nlohmann::json want = {{"quote", "a \"b\" \\ c\n\t\x01"},
                                 {"accent", "\xc3\xa9t\xc3\xa9"},
                                 {"broken", "ab\xef\xbf\xbd"},
                                 {"level", "8"}};
    EXPECT_EQ(Last("main", "ODD").params, want) << "a name given twice keeps its last value";
}

TEST_F(AnalyticsSinks, ACallersOwnDayIsReplacedNotLost) {
    LogCapture log;
    Analytics::SendEvent("CLICK_SKIP", AnalyticsParams::Of("level", 2, "day", 99));
    // The clock has not moved, so the day is 0 and takes the place of 99. Numbers stay numbers in
    // the engine sink.
    EXPECT_EQ(Last("engine", "CLICK_SKIP").params, nlohmann::json({{"level", 2}, {"day", 0}}));
    EXPECT_TRUE(log.Contains("came with its own \"day\""));
}

TEST_F(AnalyticsSinks, StartUpRecordsTheSdkCallsWithoutTheKeys) {
    Analytics::Initialize();
    Analytics::Initialize();
    EXPECT_TRUE(Analytics::IsInitialized());
    std::string sdk = FileText(m_data.Path() / "analytics" / "sdk.log");
    size_t inits = 0;
    for (size_t at = sdk.find("attribution: init"); at != std::string::npos;
         at = sdk.find("attribution: init", at + 1))
        ++inits;
    EXPECT_EQ(inits, 2u) << "the attribution set-up runs on every call\n" << sdk;
    CoreConfig::Reload();
    // An ASSERT ends the test here if no key was loaded, since the searches below need real values
    // to look for.
    ASSERT_FALSE(CoreConfig::AnalyticsKeyAndroid().empty());
    EXPECT_EQ(sdk.find(CoreConfig::AnalyticsKeyAndroid()), std::string::npos);
    EXPECT_EQ(sdk.find(CoreConfig::AttributionDevKey()), std::string::npos);
    EXPECT_EQ(sdk.find(CoreConfig::BundleAndroid()), std::string::npos);
}

TEST_F(AnalyticsSinks, AnUnwritableFolderLosesEventsWithOneLogLine) {
    // A file where the analytics folder should be.
    m_data.Write("analytics", "not a folder");
    LogCapture log;
    Analytics::SendEvent("LEVEL_START", "level", 1);
    Analytics::SendEvent("LEVEL_START", "level", 1);
    EventReporter::SendEvent("level_start", "level", 1);
    size_t lines = 0;
    // Each comparison adds 0 or 1, so this counts log lines that mention the file, not the
    // mentions themselves.
    for (const auto& l : log.lines)
        lines += l.find("main.jsonl") != std::string::npos;
    EXPECT_EQ(lines, 1u) << "one line for the sink, not one per event";
    // The folder fails every sink alike: said once, for the others too.
    size_t folder = 0;
    for (const auto& l : log.lines)
        folder += l.find("analytics is not a folder") != std::string::npos;
    EXPECT_EQ(folder, 1u);
    EXPECT_TRUE(log.Contains("and those of the other files there"));
}

} // namespace
