/*
 * Checks the table of remote keys against itself and then against values read through it. The
 * first test walks the declarations, looks each one up by name and compares its default with its
 * range. The second loads a document full of awkward values, reads each key three times through
 * Stats and compares both the results and the exact log. The document must be in place before the
 * log capture and the reads begin, and the service is shut down after each test.
 */
#include "game/GameSceneFixture.h"
#include "game/RemoteDocument.h"

#include "persistence/RemoteKeys.h"
#include "persistence/Stats.h"

namespace {

class RemoteValues : public FreshPlayer {
protected:
    void TearDown() override {
        // The service outlives a test object, so it is shut down here to keep one test's document
        // from answering the next test's reads.
        RemoteSettings::Shutdown();
        FreshPlayer::TearDown();
    }
};

TEST_F(RemoteValues, EveryDeclaredDefaultLiesInItsOwnRange) {
    for (const RemoteKeys::Key& key : RemoteKeys::All()) {
        SCOPED_TRACE(std::string(key.name));
        // A numbered key is declared by its prefix alone, so a number is added before the lookup:
        // "item_price_" is asked for as "item_price_12". The result is compared by address, so a
        // second declaration that catches the same name fails here.
        EXPECT_EQ(RemoteKeys::Find(key.numbered ? std::string(key.name) + "12" : std::string(key.name)),
                  &key);
        if (key.type == RemoteKeys::Type::Int) {
            EXPECT_LE(key.min, key.max);
        }
        if (key.defaultValue) {
            EXPECT_GE(*key.defaultValue, key.min);
            EXPECT_LE(*key.defaultValue, key.max);
        }
    }
    // The per-day interval and its fallback share a prefix; only a number makes a numbered key.
    EXPECT_FALSE(RemoteKeys::Find("ad_interstitial_interval_day_x")->numbered);
    // The part after the prefix must be digits only: nothing, a digit followed by a letter, and a
    // minus sign all find no key.
    EXPECT_EQ(RemoteKeys::Find("item_price_"), nullptr);
    EXPECT_EQ(RemoteKeys::Find("item_price_1x"), nullptr);
    EXPECT_EQ(RemoteKeys::Find("item_price_-1"), nullptr);
}

// A number outside its key's range keeps the studio's intent at the nearer end; only a value of
// the wrong type falls back to the default. Each is said once however often it is read.
TEST_F(RemoteValues, OutOfRangeNumbersAreClampedAndWrongTypesFallBackEachSaidOnce) {
    UseRemoteDocument(m_data, {{"coins_per_rewarded", -5},
                               {"item_price_3", 250},
                               {"item_price_4", -1},
                               {"item_price_5", 99999999999.0},
                               {"ad_interstitial_show_at_level", -1},
                               {"ad_interstitial_rewarded_interval", "FALSE"},
                               {"skip_levels_num", 5000},
                               {"ad_interstitial_interval_day_x", 31536000},
                               {"ad_interstitial_interval_day2", 1e300},
                               {"coins_finish_bonus_add", 12.5},
                               {"inapp_rate_level_android2", "never"}});
    LogCapture log;
    // Three rounds give a repeated message the chance to appear; the log below still holds a
    // single line for a key.
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(Stats::GetRemoteInt("coins_per_rewarded", 30), 0) << "clamped up to the lowest";
        EXPECT_EQ(Stats::GetRemoteInt("item_price_3", 300), 250);
        EXPECT_EQ(Stats::GetRemoteInt("item_price_4", 350), 0);
        EXPECT_EQ(Stats::GetRemoteInt("item_price_5", 350), 1000000) << "beyond 32 bits is still a number";
        EXPECT_EQ(Stats::GetRemoteInt("ad_interstitial_show_at_level", 5), -1) << "the lower end is in range";
        // The text "FALSE" is accepted for a yes-or-no key. The default passed is true, so a false
        // result can only come from the document.
        EXPECT_FALSE(Stats::GetRemoteBool("ad_interstitial_rewarded_interval", true));
        EXPECT_EQ(Stats::GetRemoteInt("skip_levels_num", 3), 5000) << "switched off, as the studio meant";
        EXPECT_EQ(Stats::GetRemoteInt("ad_interstitial_interval_day_x", 38), 31536000) << "a year apart";
        EXPECT_EQ(Stats::GetRemoteInt("ad_interstitial_interval_day2", 38), 2147483647);
        EXPECT_EQ(Stats::GetRemoteInt("coins_finish_bonus_add", 10), 10) << "not a whole number";
        EXPECT_EQ(Stats::GetRemoteInt("inapp_rate_level_android2", 99), 99) << "not a number";
    }
    // The whole log is compared, in the order of the first reads. Values that were accepted, such
    // as 250, 5000 and the -1 at the lower end, must therefore leave no line at all.
    EXPECT_EQ(
        log.lines,
        (std::vector<std::string>{
            "RemoteSettings: clamped coins_per_rewarded = -5 to 0 (its range is 0 to 10000)",
            "RemoteSettings: clamped item_price_4 = -1 to 0 (its range is 0 to 1000000)",
            "RemoteSettings: clamped item_price_5 = 99999999999.0 to 1000000 (its range is 0 to 1000000)",
            "RemoteSettings: clamped ad_interstitial_interval_day2 = 1e+300 to 2147483647 (its range is 0 "
            "to 2147483647)",
            "RemoteSettings: ignored coins_finish_bonus_add = 12.5 (not a whole number); using 10",
            "RemoteSettings: ignored inapp_rate_level_android2 = \"never\" (not a whole number); using 99",
        }));
}

} // namespace
