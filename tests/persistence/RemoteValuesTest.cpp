/*
 * Checks that each typed reader in RemoteValues is tied to the right remote key. One table pairs a
 * key with its reader and a studio value. The test reads the table with no document loaded, when
 * the declared defaults must come back, then builds a document from the same table, loads it and
 * reads again. Readers that take an argument or return text are checked beside the table.
 */
#include "game/GameSceneFixture.h"
#include "game/RemoteDocument.h"

#include "persistence/CoreConfig.h"
#include "persistence/RemoteKeys.h"
#include "persistence/RemoteValues.h"

#include <functional>

namespace {

class RemoteReaders : public FreshPlayer {
protected:
    void TearDown() override {
        RemoteSettings::Shutdown();
        FreshPlayer::TearDown();
    }
};

struct Reader {
    const char* key;
    // Every reader is brought to an int so that one loop can serve all; the yes-or-no reader is
    // wrapped to give 1 or 0.
    std::function<int()> read;
    int remote; ///< the value the studio's document sets
};
// Day 9 has no key of its own in the document, so its interval comes from the "day_x" fallback,
// here 60.
const Reader kReaders[] = {
    {"skip_levels_num", RemoteValues::SkipLevelsNum, 7},
    {"ad_banner_show_level", RemoteValues::BannerShowLevel, 4},
    {"ad_interstitial_show_at_level", RemoteValues::InterstitialShowAtLevel, 3},
    {"ad_interstitial_start_at", RemoteValues::InterstitialStartAt, 5},
    {"ad_interstitial_interval_day_x", [] { return RemoteValues::InterstitialInterval(9); }, 60},
    {"ad_interstitial_rewarded_interval", [] { return RemoteValues::InterstitialRewardedInterval() ? 1 : 0; },
     0},
    {"inapp_rate_level_android2", RemoteValues::RateLevel, 12},
    {"coins_finish_bonus_add", RemoteValues::CoinsFinishBonusAdd, 20},
    {"coins_per_rewarded", RemoteValues::CoinsPerRewarded, 45},
};

// Each reader's default is its key's declaration; a studio's value replaces it.
TEST_F(RemoteReaders, DefaultsAreTheDeclaredOnesAndTheStudiosValuesWin) {
    for (const Reader& r : kReaders) {
        SCOPED_TRACE(r.key);
        const RemoteKeys::Key* key = RemoteKeys::Find(r.key);
        ASSERT_TRUE(key && key->defaultValue);
        EXPECT_EQ(r.read(), *key->defaultValue);
        // If both values were equal, the second round would pass even for a reader that ignored
        // the document.
        EXPECT_NE(r.remote, *key->defaultValue) << "the document must change it";
    }
    EXPECT_EQ(RemoteValues::ItemPrice(2, 350), 350) << "a slot's own price";
    EXPECT_EQ(RemoteValues::SocialPageUrl(), CoreConfig::SocialPage());

    // These keys belong to the readers outside the table; the table's own keys are added in the
    // loop below.
    nlohmann::json doc = {{"item_price_3", 250},
                          {"ad_interstitial_interval_day2", 90},
                          {"url_instargam", "https://example.com/maker"}};
    for (const Reader& r : kReaders) {
        // This key is a yes-or-no value, so the table's 0 is written to the document as false and
        // not as a number.
        if (std::string_view(r.key) == "ad_interstitial_rewarded_interval")
            doc[r.key] = r.remote != 0;
        else
            doc[r.key] = r.remote;
    }
    UseRemoteDocument(m_data, doc);
    for (const Reader& r : kReaders) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(r.read(), r.remote);
    }
    EXPECT_EQ(RemoteValues::ItemPrice(2, 350), 250) << "slot 3, counted from 1";
    // Index 1 asks for "item_price_2", which the document does not set, so the price passed in is
    // returned.
    EXPECT_EQ(RemoteValues::ItemPrice(1, 350), 350);
    EXPECT_EQ(RemoteValues::InterstitialInterval(2), 90) << "a day of its own";
    EXPECT_EQ(RemoteValues::SocialPageUrl(), "https://example.com/maker");
}

} // namespace
