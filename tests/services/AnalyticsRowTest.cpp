/*
 * Builds one row for each of four parameter sets and parses it back, so a badly escaped text shows
 * up as a parse error or a changed field. The data folder is set before the loop, and the outbox
 * is shut down before that setting is cleared.
 */
#include "services/AnalyticsRow.h"
#include "TestSupport.h"
#include "engine/platform/DataDir.h"
#include "engine/services/EventOutbox.h"

#include <gtest/gtest.h>

namespace {

// The row is written by hand; whatever the names and values hold, it must read back as the
// same event, or the server refuses the whole batch it is in.
TEST(AnalyticsRow, ReadsBackAsTheEventWhateverItsTextsHold) {
    TempDir data;
    DataDir::Set(data.Path());
    const nlohmann::ordered_json cases[] = {
        {{"level", "3"}, {"stage", 1}, {"day", "0"}},
        {{"name", "quote \" back\\slash \n tab\t bell\x07"}, {"level", 2147483648LL}},
        {{"ad_type", "rewarded \xc3\xa9t\xc3\xa9"}, {"stage", "x"}},
        nlohmann::ordered_json::object(),
    };
    for (const auto& params : cases) {
        SCOPED_TRACE(params.dump());
        const std::string text =
            AnalyticsRow::Make("abc-7", 7, GameClock::TimePoint(std::chrono::seconds(1798243518)), "main",
                               "ODD \"NAME\"", params);
        EXPECT_EQ(text.find('\n'), std::string::npos) << "one row, one line";
        auto row = nlohmann::json::parse(text);
        EXPECT_EQ(row["event_id"], "abc-7");
        EXPECT_EQ(row["install_id"], EventOutbox::InstallId());
        EXPECT_EQ(row["seq"], 7);
        EXPECT_EQ(row["time"], 1798243518);
        EXPECT_EQ(row["event"], "ODD \"NAME\"");
        // Params sit in the row as JSON text inside a string, hence the second parse. Equality of
        // ordered_json also compares key order.
        EXPECT_EQ(nlohmann::ordered_json::parse(row["params"].get<std::string>()), params);
        // contains() goes first because operator[] on a const object needs the key to exist. The
        // text "3" still yields a level, while 2147483648, one above the signed 32-bit maximum,
        // yields none.
        const bool level = params.contains("level") && params["level"] != 2147483648LL;
        EXPECT_EQ(row.contains("level"), level) << "a level out of the column's range is left out";
        EXPECT_EQ(row.contains("stage"), params.contains("stage") && params["stage"].is_number());
    }
    EventOutbox::Shutdown(std::chrono::milliseconds(0));
    DataDir::Set({});
}

} // namespace
