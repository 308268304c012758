#include "persistence/CoreConfig.h"

#include "engine/core/Log.h"
#include "engine/data/Content.h"

#include <nlohmann/json.hpp>

namespace {
constexpr const char* kConfigPath = "config/build.json";

struct BuildValues {
    bool loaded = false;
    std::string bundleAndroid, bundleIOS, analyticsKey, attributionKey, storeHost, socialPage;
};
BuildValues& Values() {
    static BuildValues values;
    return values;
}

bool IsKeyText(const std::string& s, size_t length, bool upperOnly) {
    if (s.size() != length) return false;
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (!upperOnly && c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return true;
}

/// Reads one text value. Messages name the key, never its value: these are secrets of the build.
std::string ReadValue(const nlohmann::json& doc, const char* key) {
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
    v = BuildValues{};
    v.loaded = true;
    std::string error;
    auto text = Content::ReadText(kConfigPath, error);
    if (!text) {
        Log::Write("Build values cannot be read (" + error + "); SDKs start without keys");
        return v;
    }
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
    if (!v.analyticsKey.empty() && !IsKeyText(v.analyticsKey, 20, true))
        Log::Write(std::string(kConfigPath) +
                   ": \"AnalyticsKeyAndroid\" is not 20 upper-case letters and digits");
    if (!v.attributionKey.empty() && !IsKeyText(v.attributionKey, 22, false))
        Log::Write(std::string(kConfigPath) + ": \"AttributionDevKey\" is not 22 letters and digits");
    return v;
}
} // namespace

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
const std::string& CoreConfig::StoreHost() {
    return Load().storeHost;
}

std::string CoreConfig::GetMyURL() {
    return "https://" + StoreHost() + "/store/apps/details?id=" + BundleAndroid();
}

void CoreConfig::Reload() {
    Values().loaded = false;
}
