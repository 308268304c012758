#pragma once

#include <string>

/// Values of this build: the application identifier, the SDK keys and the store's host. They are
/// read once from `config/build.json` in the content folder and are never written to a log.
class CoreConfig {
public:
    static const std::string& BundleAndroid();
    static const std::string& BundleIOS();
    /// 20 characters, upper-case letters and digits.
    static const std::string& AnalyticsKeyAndroid();
    /// The attribution SDK's developer key: 22 letters and digits.
    static const std::string& AttributionDevKey();
    /// Host of the store's web pages, e.g. "store.example.com".
    static const std::string& StoreHost();

    /// The maker's page on the social network, opened from the win window.
    static const std::string& SocialPage();

    /// The game's page in the store.
    static std::string GetMyURL();

    /// Reads the file again on next use (tests, a new content folder).
    static void Reload();
};
