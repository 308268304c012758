#pragma once

#include "engine/services/AdEvent.h"
#include "services/ADType.h"

#include <functional>
#include <string>

/// The advertising facade: rewarded videos, paced interstitials, the banner, and listeners told
/// when a full-screen advert opens and closes (true for a rewarded video, false for an interstitial).
class Ads {
public:
    /// Listeners added with `Add` and taken off with `Remove(id)` by their owner when it goes.
    using Listeners = AdEvent<bool>;
    using RewardCallback = std::function<void(int)>;

    static inline Listeners _AdShown;
    static inline Listeners _AdHidden;

    /// Only the first call starts the service.
    static void Init(ADType adType, bool showBannerAuto);
    static bool IsInitialized() { return _initialized; }
    static bool HasInterstitial();
    static bool ShowInterstitial();
    /// Always true in debug builds, where videos are simulated.
    static bool HasRewardedVideo();
    /// False when no video is ready; the callback is then not kept. In debug builds the reward
    /// arrives at once; otherwise when the video closes after it was watched through.
    static bool ShowRewardedVideo(RewardCallback callback);
    /// One interstitial opportunity; true when an advert was shown.
    static bool ShowInterstitialAuto();
    /// Shows an interstitial when at least `seconds` have passed since the last one.
    static bool ShowInterstitialInterval(int seconds);
    static bool ShowBanner(bool top);
    static void HideBanner(bool top);
    static bool HasBanner();

    // Called by the mediation bridge.
    static void onBannerLoaded(const std::string& adSource);
    static void onInterstitialCompleted(const std::string& adSource);
    static void onRewardedCompleted(const std::string& adSource);
    static void onRewardedClosed(const std::string& adSource, int value);
    static void onRewardedShown();
    static void onRewardedHidden();
    static void onInterstitialShown();
    static void onInterstitialHidden();

    /// Tells every listener of the list; a listener may change the lists while it runs.
    static void Notify(const Listeners& listeners, bool rewarded);
    /// Forgets the start, the listeners and the bridge's state, over a fresh default ad network
    /// (tests).
    static void Reset();

private:
    /// Whole seconds of real time since the process started.
    static int NowSeconds();

    static inline bool _initialized = false;
    static inline RewardCallback _RewardedCompleted;
};
