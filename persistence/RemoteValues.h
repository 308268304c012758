#pragma once

#include <string>
#include <string_view>

/// The tuning values the studio sets remotely, one reader per key the game reads. Each default is
/// the one the key's declaration in `RemoteKeys` gives; where a key has none there, the reader
/// takes the value it stands in for (a slot's price in the scene, the build's social page,
/// another key). Main thread.
class RemoteValues {
public:
    /// Restarts of a level before the skip button shows.
    static int SkipLevelsNum();
    /// The first level that shows the banner.
    static int BannerShowLevel();
    /// The interstitial opportunity that always shows one (-1: none).
    static int InterstitialShowAtLevel();
    /// The first interstitial opportunity that may show one.
    static int InterstitialStartAt();
    /// Seconds between interstitials on day `day` of play; the common interval when the day has
    /// none of its own.
    static int InterstitialInterval(int day);
    /// A rewarded video restarts the interstitials' interval.
    static bool InterstitialRewardedInterval();
    /// Levels played after the rating window is armed before it opens.
    static int RateLevel();
    /// How far short of a car's price a win's coins are topped up to it.
    static int CoinsFinishBonusAdd();
    /// Coins the shop's coins video pays.
    static int CoinsPerRewarded();
    /// Price of shop slot `slot` (from 0); `basePrice` is the slot's price in the scene.
    static int ItemPrice(int slot, int basePrice);
    /// The maker's social page; the build's own when the studio sets none.
    static std::string SocialPageUrl();

    // Any key by name; a declared key reads its own default whatever `defaultValue` says.
    static int Int(std::string_view name, int defaultValue);
    static float Float(std::string_view name, float defaultValue);
    static bool Bool(std::string_view name, bool defaultValue);
    static std::string String(std::string_view name, std::string_view defaultValue);

private:
    /// A declared key with a default in its declaration.
    static int DeclaredInt(std::string_view name);
    static bool DeclaredBool(std::string_view name);
};
