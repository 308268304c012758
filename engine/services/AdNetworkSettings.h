#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// How the simulated ad network behaves. Times are seconds of real time; rates are 0 … 1.
struct AdNetworkSettings {
    uint32_t seed = 1;               ///< of the network's own random numbers
    double initDelay = 1.0;          ///< from InitializeSdk to the initialised callback
    double loadLatency = 0.5;        ///< from a load to its loaded or no-fill answer
    double loadTimeout = 3.0;        ///< from a load to its timeout answer
    double fillRate = 0.9;           ///< share of answered loads that fill, the first ones first
    double timeoutRate = 0.02;       ///< share of loads that time out
    double displayFailureRate = 0.0; ///< share of shows that fail to display
    double interstitialSeconds = 5;  ///< countdown before an interstitial can be closed
    double rewardedSeconds = 15;     ///< length of a rewarded video
    double closeButtonDelay = 3;     ///< a rewarded video's close button shows after this
    bool watchToEnd = true;          ///< the viewer watches rewarded videos through
    double viewerCloseDelay = 1;     ///< the viewer closes this long after it can
    double bannerRefresh = 30;       ///< a shown banner loads a new advert this often; 0: never
};

/// Largest settings file read, in bytes.
constexpr size_t kMaxAdNetworkSettingsBytes = 64 * 1024;

/// Reads settings from JSON text: an object with any of the keys "seed", "init_delay",
/// "load_latency", "load_timeout", "fill_rate", "timeout_rate", "display_failure_rate",
/// "interstitial_seconds", "rewarded_seconds", "close_button_delay", "watch_to_end",
/// "viewer_close_delay", "banner_refresh"; the others keep their defaults. On a fault returns
/// nothing and sets `error` to "<fileName>:/<key>: <fault>" (or "<fileName>: <fault>").
std::optional<AdNetworkSettings> ParseAdNetworkSettings(std::string_view text, std::string_view fileName,
                                                        std::string& error);
