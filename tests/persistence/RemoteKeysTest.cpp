/*
 * Checks the table of remote keys and how Stats reads them: a declared default has to lie within
 * its key's range, Find has to tell numbered keys from lookalikes, and a value out of range gives
 * way to the caller's fallback. The values come from a local document put in use by
 * UseRemoteDocument. Teardown shuts the remote settings down so that they do not reach the next
 * test.
 */
#include "game/GameSceneFixture.h"
#include "game/RemoteDocument.h"

#include "persistence/RemoteKeys.h"
#include "persistence/Stats.h"

namespace {

class RemoteValues : public FreshPlayer {
protected:
    void TearDown() override {
        RemoteSettings::Shutdown();
        FreshPlayer::TearDown();
    }
};

TEST_F(RemoteValues, EveryDeclaredDefaultLiesInItsOwnRange) {
    for (const RemoteKeys::Key& key : RemoteKeys::All()) {
        SCOPED_TRACE(std::string(key.name));
        // A numbered key is looked up with a number added, 12 here, and has to lead back to this
        // very table entry, compared by address.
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
    // No number, a number with a letter behind it and a signed number: none of them names a slot
    // of item_price_.
    EXPECT_EQ(RemoteKeys::Find("item_price_"), nullptr);
    EXPECT_EQ(RemoteKeys::Find("item_price_1x"), nullptr);
    EXPECT_EQ(RemoteKeys::Find("item_price_-1"), nullptr);
}

TEST_F(RemoteValues, RejectedValueIsSaidOnceHoweverOftenItIsRead) {
    UseRemoteDocument(m_data, {{"coins_per_rewarded", -5},
                               {"item_price_3", 250},
                               {"item_price_4", -1},
                               {"ad_interstitial_show_at_level", -1},
                               {"ad_interstitial_rewarded_interval", "FALSE"},
                               {"skip_levels_num", 1001}});
    LogCapture log;
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(Stats::GetRemoteInt("coins_per_rewarded", 30), 30);
        EXPECT_EQ(Stats::GetRemoteInt("item_price_3", 300), 250);
        EXPECT_EQ(Stats::GetRemoteInt("item_price_4", 350), 350) << "the slot's own price";
        EXPECT_EQ(Stats::GetRemoteInt("ad_interstitial_show_at_level", 5), -1) << "the lower end is in range";
        // The fallback is true, so false can come only from the document's text FALSE.
        EXPECT_FALSE(Stats::GetRemoteBool("ad_interstitial_rewarded_interval", true));
        EXPECT_EQ(Stats::GetRemoteInt("skip_levels_num", 3), 3);
    }
    // Comparing the whole list also shows that accepted values such as 250 leave no line, and that
    // three reads add just one for each rejected key.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "RemoteSettings: ignored coins_per_rewarded = -5 (not a whole number from 0 to "
                  "10000); using 30",
                  "RemoteSettings: ignored item_price_4 = -1 (not a whole number from 0 to 1000000); "
                  "using 350",
                  "RemoteSettings: ignored skip_levels_num = 1001 (not a whole number from 0 to "
                  "1000); using 3",
              }));
}

} // namespace
