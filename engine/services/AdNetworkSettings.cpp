/*
 * Turns JSON text into AdNetworkSettings, checking size, syntax and shape before looking at single
 * keys. Number settings go through two tables that pair a key with a member pointer, while the
 * seed and the flag are handled by name. The first fault ends the parse.
 */
#include "engine/services/AdNetworkSettings.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::json;

struct SecondsKey {
    const char* name;
    double AdNetworkSettings::*field;
    double max; ///< a day is long enough for any wait
};
// A new wait needs only a row here; the error text below states the 86400 limit itself and must
// change with it.
const SecondsKey kSeconds[] = {
    {"init_delay", &AdNetworkSettings::initDelay, 86400},
    {"load_latency", &AdNetworkSettings::loadLatency, 86400},
    {"load_timeout", &AdNetworkSettings::loadTimeout, 86400},
    {"interstitial_seconds", &AdNetworkSettings::interstitialSeconds, 86400},
    {"rewarded_seconds", &AdNetworkSettings::rewardedSeconds, 86400},
    {"close_button_delay", &AdNetworkSettings::closeButtonDelay, 86400},
    {"viewer_close_delay", &AdNetworkSettings::viewerCloseDelay, 86400},
    {"banner_refresh", &AdNetworkSettings::bannerRefresh, 86400},
};
const SecondsKey kRates[] = {
    {"fill_rate", &AdNetworkSettings::fillRate, 1},
    {"timeout_rate", &AdNetworkSettings::timeoutRate, 1},
    {"display_failure_rate", &AdNetworkSettings::displayFailureRate, 1},
};

// A linear search; null means the key is not in this table, and the caller tries the next.
template <class Table> const SecondsKey* FindKey(const Table& table, const std::string& key) {
    for (const SecondsKey& k : table)
        if (key == k.name) return &k;
    return nullptr;
}
} // namespace

std::optional<AdNetworkSettings> ParseAdNetworkSettings(std::string_view text, std::string_view fileName,
                                                        std::string& error) {
    const std::string file(fileName);
    if (text.size() > kMaxAdNetworkSettingsBytes) {
        error = file + ": larger than " + std::to_string(kMaxAdNetworkSettingsBytes) + " bytes";
        return std::nullopt;
    }
    // The false turns exceptions off, so bad syntax comes back as a discarded value.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = file + ": not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = file + ": expected an object of settings";
        return std::nullopt;
    }
    // Starts from the defaults and stays local, so a fault halfway hands out none of the values
    // already read.
    AdNetworkSettings s;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        // Gives messages such as "ads.json:/fill_rate: expected a rate from 0 to 1".
        auto fail = [&](const std::string& fault) {
            error = file + ":/" + key + ": " + fault;
            return std::nullopt;
        };
        if (key == "seed") {
            // The type is tested first, because get throws on a string. 5.0 is refused as it is
            // not an integer, and an unsigned value too large for int64_t turns negative and fails
            // the lower bound.
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 0xFFFFFFFFLL)
                return fail("expected a whole number from 0 to 4294967295");
            s.seed = static_cast<uint32_t>(v.get<int64_t>());
        } else if (key == "watch_to_end") {
            if (!v.is_boolean()) return fail("expected true or false");
            s.watchToEnd = v.get<bool>();
        } else if (const SecondsKey* k = FindKey(kSeconds, key)) {
            if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
                v.get<double>() > k->max)
                return fail("expected seconds from 0 to 86400");
            s.*(k->field) = v.get<double>();
        } else if (const SecondsKey* r = FindKey(kRates, key)) {
            if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
                v.get<double>() > 1)
                return fail("expected a rate from 0 to 1");
            s.*(r->field) = v.get<double>();
        } else {
            // Unknown keys are errors, so a misspelt setting cannot silently keep its default.
            return fail("unknown setting");
        }
    }
    // On success `error` keeps whatever it held before.
    return s;
}
