/*
 * Feeds JSON text to the ad settings parser and checks the values or the error that come back.
 * Good text must fill in the keys it names and leave the rest at their defaults; faulty text must
 * give no settings and an exact message with the file name and, for a faulty key, its place.
 */
#include "engine/services/AdNetworkSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(AdNetworkSettings, ReadsEveryKeyAndKeepsDefaultsForTheRest) {
    std::string error;
    // Zero is a valid time, so init_delay and banner_refresh must be kept as 0 and not taken as
    // absent.
    auto s = ParseAdNetworkSettings(R"({"seed": 7, "init_delay": 0, "load_latency": 1.5, "load_timeout": 4,
        "fill_rate": 0.25, "timeout_rate": 0.5, "display_failure_rate": 1, "interstitial_seconds": 2,
        "rewarded_seconds": 9, "close_button_delay": 1, "watch_to_end": false, "viewer_close_delay": 0.5,
        "banner_refresh": 0})",
                                    "ads.json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->seed, 7u);
    EXPECT_EQ(s->initDelay, 0);
    EXPECT_EQ(s->loadLatency, 1.5);
    EXPECT_EQ(s->loadTimeout, 4);
    EXPECT_EQ(s->fillRate, 0.25);
    EXPECT_EQ(s->timeoutRate, 0.5);
    EXPECT_EQ(s->displayFailureRate, 1);
    EXPECT_EQ(s->interstitialSeconds, 2);
    EXPECT_EQ(s->rewardedSeconds, 9);
    EXPECT_EQ(s->closeButtonDelay, 1);
    EXPECT_FALSE(s->watchToEnd);
    EXPECT_EQ(s->viewerCloseDelay, 0.5);
    EXPECT_EQ(s->bannerRefresh, 0);

    auto defaults = ParseAdNetworkSettings(R"({"fill_rate": 0.5})", "ads.json", error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->fillRate, 0.5);
    // Compared with a default-built struct, so the test still holds if the default changes.
    EXPECT_EQ(defaults->initDelay, AdNetworkSettings{}.initDelay);
    EXPECT_TRUE(defaults->watchToEnd);
}

TEST(AdNetworkSettings, FaultsNameTheFileAndTheKey) {
    // Covers broken syntax, a wrong root type, values outside their range, wrong value types and a
    // misspelt key. The seed limit, 4294967295, is the largest 32-bit unsigned number.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "ads.json: not valid JSON"},
        {"[1, 2]", "ads.json: expected an object of settings"},
        {R"({"fill_rate": 1.5})", "ads.json:/fill_rate: expected a rate from 0 to 1"},
        {R"({"timeout_rate": "half"})", "ads.json:/timeout_rate: expected a rate from 0 to 1"},
        {R"({"load_latency": -1})", "ads.json:/load_latency: expected seconds from 0 to 86400"},
        {R"({"init_delay": 1e300})", "ads.json:/init_delay: expected seconds from 0 to 86400"},
        {R"({"seed": -3})", "ads.json:/seed: expected a whole number from 0 to 4294967295"},
        {R"({"seed": 1.5})", "ads.json:/seed: expected a whole number from 0 to 4294967295"},
        {R"({"watch_to_end": "yes"})", "ads.json:/watch_to_end: expected true or false"},
        {R"({"fil_rate": 0.5})", "ads.json:/fil_rate: unknown setting"},
    };
    for (auto [text, message] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseAdNetworkSettings(text, "ads.json", error));
        // The whole message is compared, not just a part, so any change of wording has to be made
        // here too.
        EXPECT_EQ(error, message);
    }
    std::string error;
    // One byte over the limit and nothing but spaces: the size has to be checked before parsing,
    // or this text would be reported as invalid JSON.
    EXPECT_FALSE(ParseAdNetworkSettings(std::string(kMaxAdNetworkSettingsBytes + 1, ' '), "big.json", error));
    EXPECT_EQ(error, "big.json: larger than 65536 bytes");
}

} // namespace
