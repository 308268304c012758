/*
 * Reads the build's values from one JSON file and hands them out by reference. The getters go
 * through Load, which parses the file on the first call and afterwards returns the same
 * process-wide struct. Problems are logged and do not stop the caller: a missing value stays
 * empty, and one in the wrong form is reported yet still returned as read. Reload only marks the
 * values stale, so the next getter reads the file again.
 */
#include "persistence/CoreConfig.h"

#include "engine/core/Log.h"
#include "engine/data/Content.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace {
constexpr const char* kConfigPath = "config/build.json";

struct BuildValues {
    // Tells that a read was attempted, not that it succeeded.
    bool loaded = false;
    std::string bundleAndroid, bundleIOS, analyticsKey, attributionKey, storeHost, socialPage;
    std::string adsSdkKey, interstitialId, rewardedId, bannerId, remoteSettingsUrl, analyticsUrl,
        collectorKey;
};
// A function-local static is built on first use, so callers do not depend on the order in which
// globals are initialised.
BuildValues& Values() {
    static BuildValues values;
    return values;
}

// Compares ASCII ranges by hand, so the locale has no say. With `upperOnly` set, one lower-case
// letter fails the whole text.
bool IsKeyText(const std::string& s, size_t length, bool upperOnly) {
    if (s.size() != length) return false;
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (!upperOnly && c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return true;
}

bool IsAdsKey(const std::string& s) {
    return s.size() == 86 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '-' || c == '_';
           });
}

// Upper-case A to F fails too: 16 characters with a single 'A' among them are refused.
bool IsAdUnitId(const std::string& s) {
    return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

/// A value that is not in its form: the key and the length go to the log, never the value.
void ReportMalformed(const char* key, const std::string& value, const char* form) {
    Log::Write(std::string(kConfigPath) + ": \"" + key + "\" (" + std::to_string(value.size()) +
               " characters) is not " + form);
}

/// Reads one text value. Messages name the key, never its value: these are secrets of the build.
std::string ReadValue(const nlohmann::json& doc, const char* key) {
    // A number or null under the key ends in the same empty string as an absent key, so callers
    // need to test only for emptiness.
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) {
        Log::Write(std::string(kConfigPath) + ": \"" + key + "\" is missing or not a string");
        return {};
    }
    return it->get<std::string>();
}

const BuildValues& Load() {
    BuildValues& v = Values();
    if (v.loaded) return v;
    // Drops the previous read, so after a Reload a key removed from the file reads as empty
    // instead of keeping its old value.
    v = BuildValues{};
    // Set before the file is touched, so a missing or broken file is logged once and not tried
    // again by every getter. It must follow the reset above, which clears the flag.
    v.loaded = true;
    std::string error;
    auto text = Content::ReadText(kConfigPath, error);
    if (!text) {
        Log::Write("Build values cannot be read (" + error + "); SDKs start without keys");
        return v;
    }
    // With exceptions turned off, bad JSON gives a discarded value; that is not an object, so the
    // branch below handles it.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        Log::Write(std::string(kConfigPath) + ": not a JSON object; SDKs start without keys");
        return v;
    }
    v.bundleAndroid = ReadValue(doc, "BundleAndroid");
    v.bundleIOS = ReadValue(doc, "BundleIOS");
    v.analyticsKey = ReadValue(doc, "AnalyticsKeyAndroid");
    v.attributionKey = ReadValue(doc, "AttributionDevKey");
    v.storeHost = ReadValue(doc, "StoreHost");
    v.socialPage = ReadValue(doc, "SocialPage");
    v.adsSdkKey = ReadValue(doc, "AdsSdkKey");
    v.interstitialId = ReadValue(doc, "InterstitialAdUnitId");
    v.rewardedId = ReadValue(doc, "RewardedAdUnitId");
    v.bannerId = ReadValue(doc, "BannerAdUnitId");
    // Optional: an empty or absent address means no remote settings service.
    if (auto it = doc.find("RemoteSettingsUrl"); it != doc.end() && it->is_string())
        v.remoteSettingsUrl = it->get<std::string>();
    else if (it != doc.end())
        Log::Write(std::string(kConfigPath) + ": \"RemoteSettingsUrl\" is not a string; no remote settings");
    // Optional too: without an address the events stay in the data folder's files.
    if (auto it = doc.find("AnalyticsUrl"); it != doc.end() && it->is_string())
        v.analyticsUrl = it->get<std::string>();
    else if (it != doc.end())
        Log::Write(std::string(kConfigPath) + ": \"AnalyticsUrl\" is not a string; events stay in files");
    // An absent key passes silently here, unlike in ReadValue; only a wrong type is logged.
    if (auto it = doc.find("AnalyticsCollectorKey"); it != doc.end() && it->is_string())
        v.collectorKey = it->get<std::string>();
    else if (it != doc.end())
        Log::Write(std::string(kConfigPath) + ": \"AnalyticsCollectorKey\" is not a string");
    // Empty values skip the form checks, since ReadValue has already logged the missing ones.
    if (!v.adsSdkKey.empty() && !IsAdsKey(v.adsSdkKey))
        ReportMalformed("AdsSdkKey", v.adsSdkKey, "86 letters, digits, '-' and '_'");
    for (auto [key, value] :
         {std::pair{"InterstitialAdUnitId", &v.interstitialId}, std::pair{"RewardedAdUnitId", &v.rewardedId},
          std::pair{"BannerAdUnitId", &v.bannerId}})
        if (!value->empty() && !IsAdUnitId(*value))
            ReportMalformed(key, *value, "16 lower-case hexadecimal digits");
    if (!v.analyticsKey.empty() && !IsKeyText(v.analyticsKey, 20, true))
        Log::Write(std::string(kConfigPath) +
                   ": \"AnalyticsKeyAndroid\" is not 20 upper-case letters and digits");
    if (!v.attributionKey.empty() && !IsKeyText(v.attributionKey, 22, false))
        Log::Write(std::string(kConfigPath) + ": \"AttributionDevKey\" is not 22 letters and digits");
    return v;
}
} // namespace

// The reference points into the shared struct: after a Reload, the next getter call changes the
// string behind it. Copy a value that must stay the same across that.
const std::string& CoreConfig::BundleAndroid() {
    return Load().bundleAndroid;
}
const std::string& CoreConfig::BundleIOS() {
    return Load().bundleIOS;
}
const std::string& CoreConfig::AnalyticsKeyAndroid() {
    return Load().analyticsKey;
}
const std::string& CoreConfig::SocialPage() {
    return Load().socialPage;
}
const std::string& CoreConfig::AttributionDevKey() {
    return Load().attributionKey;
}
const std::string& CoreConfig::AdsSdkKey() {
    return Load().adsSdkKey;
}
const std::string& CoreConfig::InterstitialAdUnitId() {
    return Load().interstitialId;
}
const std::string& CoreConfig::RewardedAdUnitId() {
    return Load().rewardedId;
}
const std::string& CoreConfig::BannerAdUnitId() {
    return Load().bannerId;
}
const std::string& CoreConfig::RemoteSettingsUrl() {
    return Load().remoteSettingsUrl;
}
const std::string& CoreConfig::AnalyticsUrl() {
    return Load().analyticsUrl;
}
const std::string& CoreConfig::AnalyticsCollectorKey() {
    return Load().collectorKey;
}
const std::string& CoreConfig::StoreHost() {
    return Load().storeHost;
}

// Built anew on each call, from the Android identifier whatever the platform.
std::string CoreConfig::GetMyURL() {
    return "https://" + StoreHost() + "/store/apps/details?id=" + BundleAndroid();
}

// Clears nothing itself: references already handed out keep their text until the next getter runs
// Load.
void CoreConfig::Reload() {
    Values().loaded = false;
}
