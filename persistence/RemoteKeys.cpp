#include "persistence/RemoteKeys.h"

#include "engine/core/Log.h"
#include "engine/services/RemoteSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace {
using Key = RemoteKeys::Key;
using Type = RemoteKeys::Type;

// Ranges are wide enough for the values a studio sets to switch a feature off; a larger one is
// clamped to the end of the range, which keeps it off.
constexpr int kLevels = 1000000; ///< more levels than anyone plays
constexpr int kLongest = std::numeric_limits<int>::max();

const std::array kKeys = {
    // Restarts before the skip button shows; no one restarts a level a million times.
    Key{"skip_levels_num", Type::Int, 0, kLevels, 3, false},
    // Levels: a level no one reaches keeps the banner, the first interstitial or the rating off.
    Key{"ad_banner_show_level", Type::Int, 0, kLevels, 10, false},
    // -1: no level.
    Key{"ad_interstitial_show_at_level", Type::Int, -1, kLevels, -1, false},
    Key{"ad_interstitial_start_at", Type::Int, 0, kLevels, 2, false},
    // Seconds between interstitials, up to the longest an int holds (the pacing sums in 64 bits):
    // a year or more is a studio's way to stop them.
    Key{"ad_interstitial_interval_day_x", Type::Int, 0, kLongest, 38, false},
    // Per day of play; its default is "ad_interstitial_interval_day_x".
    Key{"ad_interstitial_interval_day", Type::Int, 0, kLongest, std::nullopt, true},
    Key{"ad_interstitial_rewarded_interval", Type::Bool, 0, 1, 1, false},
    Key{"inapp_rate_level_android2", Type::Int, 0, kLevels, 99, false},
    // 0 switches the bonus off; more than 100 would pay off a car at nearly every win.
    Key{"coins_finish_bonus_add", Type::Int, 0, 100, 10, false},
    Key{"url_instargam", Type::String, 0, 0, std::nullopt, false},
    // 0 switches the coins video's pay off.
    Key{"coins_per_rewarded", Type::Int, 0, 10000, 30, false},
    // Per shop slot, from 1; its default is the slot's price in the scene. A million coins is a
    // price no player pays, which takes a car out of the shop.
    Key{"item_price_", Type::Int, 0, 1000000, std::nullopt, true},
};

std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

const char* TypeName(Type type) {
    switch (type) {
    case Type::Int:
        return "a whole number";
    case Type::Bool:
        return "true or false";
    case Type::String:
        return "a text";
    }
    return "";
}

/// One line per key and value, however often it is read.
bool FirstReport(std::string_view name, const std::string& value) {
    return Reported().insert(std::string(name) + "=" + value).second;
}

void Reject(std::string_view name, const Key& key, const std::string& fallback) {
    const std::string value = RemoteSettings::ValueText(name);
    if (!FirstReport(name, value)) return;
    Log::Write("RemoteSettings: ignored " + std::string(name) + " = " + value + " (not " +
               TypeName(key.type) + "); using " + fallback);
}

void Clamp(std::string_view name, const Key& key, int used) {
    const std::string value = RemoteSettings::ValueText(name);
    if (!FirstReport(name, value)) return;
    Log::Write("RemoteSettings: clamped " + std::string(name) + " = " + value + " to " +
               std::to_string(used) + " (its range is " + std::to_string(key.min) + " to " +
               std::to_string(key.max) + ")");
}

// Nine digits at most keep the number within the range of an int.
bool IsNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

std::span<const Key> RemoteKeys::All() {
    return kKeys;
}

const Key* RemoteKeys::Find(std::string_view name) {
    for (const Key& key : kKeys) {
        if (!key.numbered && key.name == name) return &key;
    }
    // "item_price_7" matches the prefix "item_price_", while the bare prefix matches nothing.
    // "ad_interstitial_interval_day_x" cannot be taken for the numbered
    // "ad_interstitial_interval_day", because "_x" is not a number.
    for (const Key& key : kKeys) {
        if (key.numbered && name.starts_with(key.name) && IsNumber(name.substr(key.name.size()))) return &key;
    }
    return nullptr;
}

int RemoteKeys::ReadInt(std::string_view name, int defaultValue) {
    const Key* key = Find(name);
    if (!key || key->type != Type::Int) return RemoteSettings::GetInt(name, defaultValue);
    const int fallback = key->defaultValue.value_or(defaultValue);
    if (!RemoteSettings::HasKey(name)) return fallback;
    const std::optional<double> number = RemoteSettings::FindNumber(name);
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) {
        Reject(name, *key, std::to_string(fallback));
        return fallback;
    }
    // The studio's intent holds at the nearer end: a huge value still switches a feature off.
    const int value = *number < key->min   ? key->min
                      : *number > key->max ? key->max
                                           : static_cast<int>(*number);
    if (value != *number) Clamp(name, *key, value);
    return value;
}

bool RemoteKeys::ReadBool(std::string_view name, bool defaultValue) {
    const Key* key = Find(name);
    if (!key || key->type != Type::Bool) return RemoteSettings::GetBool(name, defaultValue);
    const bool fallback = key->defaultValue ? *key->defaultValue != 0 : defaultValue;
    if (!RemoteSettings::HasKey(name)) return fallback;
    if (std::optional<bool> value = RemoteSettings::FindBool(name)) return *value;
    Reject(name, *key, fallback ? "true" : "false");
    return fallback;
}

std::string RemoteKeys::ReadString(std::string_view name, std::string_view defaultValue) {
    const Key* key = Find(name);
    if (!key || key->type != Type::String) return RemoteSettings::GetString(name, defaultValue);
    // A Key's default is a number, so for texts the fallback is always the caller's.
    if (!RemoteSettings::HasKey(name)) return std::string(defaultValue);
    if (std::optional<std::string> value = RemoteSettings::FindString(name)) return *value;
    Reject(name, *key, "\"" + std::string(defaultValue) + "\"");
    return std::string(defaultValue);
}

void RemoteKeys::ForgetReports() {
    Reported().clear();
}
