/*
 * Feeds one JSON line and a fixed present time to EventSchema::Check and compares the verdict. A
 * line that passes comes back as a row to be parsed again, and a line that fails comes back with a
 * short reason code. The tests start from the same valid row and change as little as they can, so
 * a wrong verdict points at one rule. They keep no state between them, and the age and clock
 * limits come from the settings given to the constructor.
 */
#include "tools/collector/EventSchema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// A fixed present, handed to Check in place of the real clock, so the age cases give the same
// answer whenever the tests run.
constexpr int64_t kNow = 1800000000;
const std::string kInstall = "0123456789abcdef0123456789abcdef";
const std::string kSession = "fedcba9876543210";

/// A row as the game queues it.
Json GameRow() {
    // The id is the install, the session and the sequence joined by dashes, so its last part must
    // stay equal to "seq" below. The parameters are text that holds JSON, not a nested object.
    return {{"event_id", kInstall + "-" + kSession + "-7"},
            {"install_id", kInstall},
            {"session_id", kSession},
            {"seq", 7},
            {"time", kNow - 60},
            {"sink", "engine"},
            {"event", "STAGE_COMPL"},
            {"level", 3},
            {"stage", 1},
            {"build", "1.4.0"},
            {"platform", "linux"},
            {"params", R"({"level":3,"stage":1,"global":9,"day":0})"}};
}

TEST(EventSchema, TakesTheGamesRowInTheTablesColumnsOnly) {
    const EventSchema schema({});
    Json row = GameRow();
    row.erase("stage"); // an event without a stage
    const EventSchema::Checked c = schema.Check(row.dump(), kNow);
    ASSERT_TRUE(c.ok) << c.reason;
    EXPECT_EQ(c.installId, kInstall);
    const Json out = Json::parse(c.row);
    // Erasing "stage" leaves eleven of the twelve fields in the input. Twelve come back because
    // the missing one is written as null.
    EXPECT_EQ(out.size(), 12u);
    EXPECT_TRUE(out.at("stage").is_null());
    EXPECT_EQ(out.at("level"), 3);
    // Text is compared with text here: the parameters pass through unparsed.
    EXPECT_EQ(out.at("params"), row.at("params"));
}

// A game updated from a build whose ids were "install-seq" still sends the rows it queued before:
// they are taken as they are, so that a re-send of one merges with the first copy.
TEST(EventSchema, TakesTheOldIdsOfRowsQueuedBeforeAnUpdate) {
    Json row = GameRow();
    // The old form has no session part, while the row still carries its session_id.
    row["event_id"] = kInstall + "-7";
    const EventSchema::Checked c = EventSchema({}).Check(row.dump(), kNow);
    ASSERT_TRUE(c.ok) << c.reason;
    EXPECT_EQ(Json::parse(c.row).at("event_id"), kInstall + "-7");
}

TEST(EventSchema, RefusesWhatTheStoreWouldRefuseOrMisread) {
    struct Case {
        // Printed when a case fails, to tell which change was let through.
        const char* what;
        std::function<void(Json&)> change;
        const char* reason;
    };
    // Most changes spoil one field and leave the rest valid, so the expected reason can come from
    // that rule alone. The largest unsigned 64-bit time would turn into -1 if it were read as
    // signed; expecting "clock_ahead" for it proves that it is still seen as a huge number.
    const Case cases[] = {
        {"a field the table has not", [](Json& r) { r["user_email"] = "a@b"; }, "unknown_field"},
        {"no event id", [](Json& r) { r.erase("event_id"); }, "missing_or_mistyped"},
        {"a number as text", [](Json& r) { r["seq"] = "7"; }, "missing_or_mistyped"},
        {"a negative time", [](Json& r) { r["time"] = -5; }, "missing_or_mistyped"},
        {"a level past 32 bits", [](Json& r) { r["level"] = 5000000000LL; }, "missing_or_mistyped"},
        {"a level as text", [](Json& r) { r["level"] = "3"; }, "missing_or_mistyped"},
        {"an id of another sequence", [](Json& r) { r["event_id"] = kInstall + "-" + kSession + "-8"; },
         "bad_id"},
        {"an old-style id of another sequence", [](Json& r) { r["event_id"] = kInstall + "-8"; }, "bad_id"},
        {"an old-style id of another install",
         [](Json& r) { r["event_id"] = "ffffffffffffffffffffffffffffffff-7"; }, "bad_id"},
        {"the session without the install", [](Json& r) { r["event_id"] = kSession + "-7"; }, "bad_id"},
        {"an install id of capitals", [](Json& r) { r["install_id"] = "0123456789ABCDEF0123456789ABCDEF"; },
         "bad_id"},
        {"sequence 0",
         [](Json& r) {
             // Both the number and the id change, so they still agree and the refusal is due to
             // the zero, not to a mismatch.
             r["seq"] = 0;
             r["event_id"] = kInstall + "-" + kSession + "-0";
         },
         "bad_id"},
        {"a clock two hours ahead", [](Json& r) { r["time"] = kNow + 7200; }, "clock_ahead"},
        {"a time past 64 bits' signed range", [](Json& r) { r["time"] = 18446744073709551615ULL; },
         "clock_ahead"},
        {"a row from long ago", [](Json& r) { r["time"] = kNow - 500LL * 86400; }, "too_old"},
        {"an unknown sink", [](Json& r) { r["sink"] = "debug"; }, "unknown_sink"},
        {"an event name with markup", [](Json& r) { r["event"] = "<script>"; }, "bad_event_name"},
        {"an empty event name", [](Json& r) { r["event"] = ""; }, "bad_event_name"},
        {"a build with spaces", [](Json& r) { r["build"] = "1.0 beta"; }, "bad_build_or_platform"},
        {"params that are not an object", [](Json& r) { r["params"] = "[1,2]"; }, "bad_params"},
        {"params that are not JSON", [](Json& r) { r["params"] = "{level:3"; }, "bad_params"},
        {"a nested parameter", [](Json& r) { r["params"] = R"({"a":{"b":1}})"; }, "bad_params"},
        {"params past their size",
         [](Json& r) { r["params"] = "{\"a\":\"" + std::string(5000, 'x') + "\"}"; }, "too_long"},
    };
    const EventSchema schema({});
    for (const Case& c : cases) {
        // A fresh row for each case, so that one change does not leak into the next.
        Json row = GameRow();
        c.change(row);
        const EventSchema::Checked checked = schema.Check(row.dump(), kNow);
        EXPECT_FALSE(checked.ok) << c.what;
        EXPECT_EQ(checked.reason, c.reason) << c.what;
    }
    // Two of these are valid JSON, the array and the bare text: a line must hold an object to
    // count as a row.
    for (const char* line : {"", "not json", "[1,2,3]", "{\"event_id\":", "\"text\""})
        EXPECT_EQ(schema.Check(line, kNow).reason, "not_json") << line;
    // The field is unknown as well, yet the length is what gets reported, so the size of a line
    // counts before its fields.
    EXPECT_EQ(schema.Check("{\"a\":\"" + std::string(9000, 'x') + "\"}", kNow).reason, "too_long");
    // Invalid UTF-8 in a text cannot reach the store.
    std::string bad = GameRow().dump();
    // The bytes go in after dump(), which would throw on them. 0xff and 0xfe do not occur in
    // UTF-8, and five bytes replace five, so the rest of the line stays valid JSON.
    bad.replace(bad.find("linux"), 5, "li\xff\xfex");
    EXPECT_EQ(schema.Check(bad, kNow).reason, "not_json");
}

TEST(EventSchema, TheClockLimitsAreSettings) {
    Json row = GameRow();
    // Thirty days is 2,592,000 seconds: within the default age, but past the one day set below.
    row["time"] = kNow - 30LL * 86400;
    EXPECT_TRUE(EventSchema({}).Check(row.dump(), kNow).ok);
    EventSchema::Limits tight;
    tight.maxAgeSeconds = 86400;
    EXPECT_EQ(EventSchema(tight).Check(row.dump(), kNow).reason, "too_old");
    // 600 seconds ahead is over the 300 allowed below, and a time in the future cannot trip the
    // age limit.
    row["time"] = kNow + 600;
    tight.maxAheadSeconds = 300;
    EXPECT_EQ(EventSchema(tight).Check(row.dump(), kNow).reason, "clock_ahead");
}

} // namespace
