#pragma once

#include "services/ADType.h"

#include <string>

class AdNetwork;
struct AdReward;
struct AdSdkConfiguration;

/// The bridge to the ad mediation SDK: initialises it, keeps one interstitial and one rewarded
/// video loaded, retries failed loads every 2 s, creates the banner, and turns the SDK's
/// callbacks into calls on `Ads`.
class AdsMediation {
public:
    static void Init(ADType adType, bool showBannerAuto);
    static void Cache(ADType adType);
    static bool HasInterstitial();
    static bool ShowInterstitial();
    static bool HasRewardedVideo();
    static bool ShowRewardedVideo();
    static bool ShowBanner(bool top);
    static void HideBanner(bool top);
    static bool HasBanner() { return _bannerCreated; }
    static void CheckFailed();

    static void OnSdkInitializedEvent(const AdSdkConfiguration& config);
    static void OnInterstitialLoaded(const std::string& adUnitId);
    static void OnInterstitialFailed(const std::string& adUnitId, int errorCode);
    static void InterstitialFailedToDisplay(const std::string& adUnitId, int errorCode);
    static void OnInterstitialDismissed(const std::string& adUnitId);
    static void OnInterstitialDisplayed(const std::string& adUnitId);
    static void OnRewardedAdLoaded(const std::string& adUnitId);
    static void RewardedVideoAdClosedEvent(const std::string& adUnitId);
    static void OnRewardedAdFailed(const std::string& adUnitId, int errorCode);
    static void OnRewardedAdFailedToDisplay(const std::string& adUnitId, int errorCode);
    static void OnRewardedAdReceivedReward(const std::string& adUnitId, const AdReward& reward);
    static void OnRewardedAdDisplayedEvent(const std::string& adUnitId);
    static void OnBannerAdLoadedEvent(const std::string& adUnitId);
    static void OnBannerAdLoadFailedEvent(const std::string& adUnitId, int errorCode);

    static inline bool _initialized = false;
    static inline bool _initializedCore = false;
    static inline ADType _adTypes = ADType::All;
    static inline bool _rewardedFinished = false;
    static inline bool _bannerCreated = false;
    static inline bool _showBannerAuto = true;
    static inline bool _rewardedFailed = false;
    static inline bool _interstitialFailed = false;
    static inline std::string _interstitialAdUnitId;
    static inline std::string _rewardedAdUnitId;
    static inline std::string _bannerAdUnitId;

    /// Back to the state before the first Init (tests); the subscriptions go with it.
    static void Reset();

private:
    static AdNetwork& Sdk();
};
