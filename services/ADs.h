#pragma once

#include "services/ADType.h"

#include <functional>
#include <vector>

/// The advertising facade: rewarded videos, paced interstitials, the banner, and listeners told
/// when a full-screen advert opens and closes (true for a rewarded video, false for an interstitial).
class ADs {
public:
    using Listener = std::function<void(bool rewarded)>;
    using RewardCallback = std::function<void(int)>;

    static inline std::vector<Listener> _AdShown;
    static inline std::vector<Listener> _AdHidden;

    /// Only the first call starts the service.
    static void Init(ADType adType, bool showBannerAuto);
    static bool IsInitialized() { return _initialized; }
    /// Always true in debug builds, where videos are simulated.
    static bool HasRewardedVideo();
    /// False when no video is ready. In debug builds the reward arrives at once.
    static bool ShowRewardedVideo(RewardCallback callback);
    /// One interstitial opportunity; true when an advert was shown.
    static bool ShowInterstitialAuto();

    /// Tells every listener of the list; a listener may change the lists while it runs.
    static void Notify(const std::vector<Listener>& listeners, bool rewarded);
    /// Forgets the start and the listeners (tests).
    static void Reset();

private:
    static inline bool _initialized = false;
    static inline RewardCallback _RewardedCompleted;
};
