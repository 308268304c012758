#pragma once

#include "engine/services/AdEvent.h"

#include <memory>
#include <string>

struct UIDrawList;

/// Error codes an ad network gives with a failed load or display.
namespace AdErrorCode {
constexpr int NoFill = 204;            ///< no advert to give for this request
constexpr int Timeout = -1001;         ///< the request took too long
constexpr int NotInitialized = -5601;  ///< the SDK has not finished initialising
constexpr int InvalidAdUnitId = -5603; ///< the ad-unit id is not one the network knows
constexpr int NotReady = -24;          ///< show asked with no advert loaded
constexpr int AlreadyShowing = -23;    ///< show asked while a full-screen advert is open
constexpr int DisplayFailed = -4205;   ///< the advert could not be put on screen
} // namespace AdErrorCode

enum class BannerPosition { TopCenter, BottomCenter };

/// What the network reports once it is initialised.
struct AdSdkConfiguration {
    std::string countryCode;
    bool consentGiven = false;
    std::string networkName;
    std::string ToString() const;
};

/// What a rewarded video grants when watched to the end.
struct AdReward {
    std::string label;
    int amount = 0;
    std::string ToString() const;
};

/// An ad mediation SDK as the game sees it: a key, initialisation, consent, interstitials and
/// rewarded videos by ad-unit id, one banner per ad-unit id, and the callbacks. Every callback is
/// called on the main thread from `Update`, which the frame loop calls once a frame. A load is
/// answered by exactly one loaded or load-failed callback; a shown interstitial by displayed and
/// later hidden (or by failed-to-display); a shown rewarded video by displayed, by reward
/// received when watched to the end, and by hidden (or by failed-to-display).
class AdNetwork {
public:
    struct Callbacks {
        AdEvent<AdSdkConfiguration> OnSdkInitializedEvent;

        AdEvent<std::string> OnInterstitialLoadedEvent;
        AdEvent<std::string, int> OnInterstitialLoadFailedEvent;
        AdEvent<std::string, int> OnInterstitialAdFailedToDisplayEvent;
        AdEvent<std::string> OnInterstitialHiddenEvent;
        AdEvent<std::string> OnInterstitialDisplayedEvent;

        AdEvent<std::string> OnRewardedAdLoadedEvent;
        AdEvent<std::string> OnRewardedAdHiddenEvent;
        AdEvent<std::string, int> OnRewardedAdLoadFailedEvent;
        AdEvent<std::string, int> OnRewardedAdFailedToDisplayEvent;
        AdEvent<std::string, AdReward> OnRewardedAdReceivedRewardEvent;
        AdEvent<std::string> OnRewardedAdDisplayedEvent;

        AdEvent<std::string> OnBannerAdLoadedEvent;
        AdEvent<std::string, int> OnBannerAdLoadFailedEvent;
    };

    virtual ~AdNetwork() = default;
    Callbacks& Events() { return m_events; }

    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void SetHasUserConsent(bool consent) = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    virtual void DestroyBanner(const std::string& adUnitId) = 0;

    /// Advances the network's own timers and delivers the callbacks that are due.
    virtual void Update() = 0;
    /// True while an interstitial or rewarded video covers the game.
    virtual bool IsFullscreenAdOpen() const = 0;
    /// Appends what the network puts on screen (adverts, banners), in screen pixels.
    virtual void Draw(UIDrawList& out, int width, int height) const = 0;

    /// The network of this process; a simulated one with default settings until one is set.
    static AdNetwork& Current();
    static void SetCurrent(std::unique_ptr<AdNetwork> network);

private:
    Callbacks m_events;
};
