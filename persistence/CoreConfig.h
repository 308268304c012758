#pragma once

#include <string>

/// Values of this build: the application identifier, the SDK keys, the ad-unit ids, the store's
/// host and the remote-settings address. They are read once from `config/build.json` in the
/// content folder and are never written to a log (a malformed one is named by key and length).
class CoreConfig {
public:
    static const std::string& BundleAndroid();
    static const std::string& BundleIOS();
    /// 20 characters, upper-case letters and digits.
    static const std::string& AnalyticsKeyAndroid();
    /// The attribution SDK's developer key: 22 letters and digits.
    static const std::string& AttributionDevKey();
    /// The ad mediation SDK's key: 86 letters, digits, '-' and '_'.
    static const std::string& AdsSdkKey();
    /// Ad-unit ids: 16 lower-case hexadecimal digits each.
    static const std::string& InterstitialAdUnitId();
    static const std::string& RewardedAdUnitId();
    static const std::string& BannerAdUnitId();
    /// Where remote settings come from (an http(s) address or a file); empty for none.
    static const std::string& RemoteSettingsUrl();
    /// The analytics collector's HTTP address; empty keeps the events in the data folder only.
    static const std::string& AnalyticsUrl();
    /// The build's public key, sent with every batch so the collector knows the game's rows.
    static const std::string& AnalyticsCollectorKey();
    /// Host of the store's web pages, e.g. "store.example.com".
    static const std::string& StoreHost();

    /// The maker's page on the social network, opened from the win window.
    static const std::string& SocialPage();

    /// The game's page in the store.
    static std::string GetMyURL();

    /// Reads the file again on next use (tests, a new content folder).
    static void Reload();
};
