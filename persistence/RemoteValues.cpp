/*
 * Turns the game's questions about remote tuning into key lookups. Readers for keys with a
 * declared default go through DeclaredInt or DeclaredBool; the day interval, shop price and social
 * page pass a fallback of their own. RemoteKeys then checks the type, clamps whole numbers and
 * picks the default, so no limits are repeated here.
 */
#include "persistence/RemoteValues.h"

#include "engine/services/RemoteSettings.h"
#include "persistence/CoreConfig.h"
#include "persistence/RemoteKeys.h"

#include <cassert>

int RemoteValues::SkipLevelsNum() {
    return DeclaredInt("skip_levels_num");
}
int RemoteValues::BannerShowLevel() {
    return DeclaredInt("ad_banner_show_level");
}
int RemoteValues::InterstitialShowAtLevel() {
    return DeclaredInt("ad_interstitial_show_at_level");
}
int RemoteValues::InterstitialStartAt() {
    return DeclaredInt("ad_interstitial_start_at");
}
int RemoteValues::InterstitialInterval(int day) {
    // Day 3 reads "ad_interstitial_interval_day3"; when that is not set the common key answers,
    // and when neither is set its declared 38 does.
    return RemoteKeys::ReadInt("ad_interstitial_interval_day" + std::to_string(day),
                               DeclaredInt("ad_interstitial_interval_day_x"));
}
bool RemoteValues::InterstitialRewardedInterval() {
    return DeclaredBool("ad_interstitial_rewarded_interval");
}
int RemoteValues::RateLevel() {
    return DeclaredInt("inapp_rate_level_android2");
}
int RemoteValues::CoinsFinishBonusAdd() {
    return DeclaredInt("coins_finish_bonus_add");
}
int RemoteValues::CoinsPerRewarded() {
    return DeclaredInt("coins_per_rewarded");
}
int RemoteValues::ItemPrice(int slot, int basePrice) {
    // Slots count from 0 but the keys from 1: slot 0 reads "item_price_1".
    return RemoteKeys::ReadInt("item_price_" + std::to_string(slot + 1), basePrice);
}
std::string RemoteValues::SocialPageUrl() {
    return RemoteKeys::ReadString("url_instargam", CoreConfig::SocialPage());
}

int RemoteValues::Int(std::string_view name, int defaultValue) {
    return RemoteKeys::ReadInt(name, defaultValue);
}
float RemoteValues::Float(std::string_view name, float defaultValue) {
    // RemoteKeys has no float type, so this value comes without a range check or a declared
    // default.
    return RemoteSettings::GetFloat(name, defaultValue);
}
bool RemoteValues::Bool(std::string_view name, bool defaultValue) {
    return RemoteKeys::ReadBool(name, defaultValue);
}
std::string RemoteValues::String(std::string_view name, std::string_view defaultValue) {
    return RemoteKeys::ReadString(name, defaultValue);
}

int RemoteValues::DeclaredInt(std::string_view name) {
    const RemoteKeys::Key* key = RemoteKeys::Find(name);
    // Callers must name a key declared as Int with a default; numbered keys have none, so they
    // cannot be read this way.
    assert(key && key->type == RemoteKeys::Type::Int && key->defaultValue);
    return RemoteKeys::ReadInt(name, key->defaultValue.value_or(0));
}
bool RemoteValues::DeclaredBool(std::string_view name) {
    const RemoteKeys::Key* key = RemoteKeys::Find(name);
    assert(key && key->type == RemoteKeys::Type::Bool && key->defaultValue);
    // Bool defaults are declared as 0 or 1.
    return RemoteKeys::ReadBool(name, key->defaultValue.value_or(0) != 0);
}
