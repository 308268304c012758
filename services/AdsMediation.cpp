/*
 * Connects the game to the ad network. Init subscribes the handlers and starts the SDK; nothing is
 * loaded until the SDK reports that it is ready. From then on the network's events drive the work:
 * handlers pass what the game needs to know to Ads and load the next advert, and a failed
 * interstitial or rewarded load is retried through CheckFailed after a delay. Reset undoes the
 * subscriptions and the state, so that Init can run again.
 */
#include "services/AdsMediation.h"

#include "engine/core/Log.h"
#include "engine/services/AdNetwork.h"
#include "persistence/CoreConfig.h"
#include "services/Ads.h"
#include "services/TimerCall.h"

#include <vector>

namespace {
constexpr float kRetrySeconds = 2.0f;

/// Ad-unit ids are build values kept out of every log: a debug line names only their length.
std::string Unit(const std::string& adUnitId) {
    return "<unit id, " + std::to_string(adUnitId.size()) + " chars>";
}

/// The subscriptions Init made, so that Reset can undo them.
struct Subscriptions {
    // Held only to compare its address in Reset; it is never used to reach the network.
    AdNetwork* network = nullptr;
    std::vector<std::function<void()>> undo;
};
Subscriptions& Subscribed() {
    static Subscriptions s;
    return s;
}

template <class Event, class Handler> void Subscribe(Event& event, Handler handler) {
    int id = event.Add(handler);
    // The undo step keeps a reference to the event, which belongs to the network, so it may run
    // only while that network exists.
    Subscribed().undo.push_back([&event, id] { event.Remove(id); });
}

bool Uses(ADType types, ADType kind) {
    return types == ADType::All || types == kind;
}
} // namespace

// Asked for on each call, so loads and shows follow a change of the current network, while the
// subscriptions stay on the one Init saw.
AdNetwork& AdsMediation::Sdk() {
    return AdNetwork::Current();
}

void AdsMediation::Init(ADType adType, bool showBannerAuto) {
    // A second start would subscribe every handler twice, and each advert would then be counted
    // twice.
    if (_initialized) return;
    _adTypes = adType;
    _initialized = true;
    _showBannerAuto = showBannerAuto;
    // The ids must be in place before the SDK starts, because OnSdkInitializedEvent loads adverts
    // with them.
    _interstitialAdUnitId = CoreConfig::InterstitialAdUnitId();
    _rewardedAdUnitId = CoreConfig::RewardedAdUnitId();
    _bannerAdUnitId = CoreConfig::BannerAdUnitId();

    AdNetwork& sdk = Sdk();
    AdNetwork::Callbacks& e = sdk.Events();
    Subscribed().network = &sdk;
    // Subscribed ahead of InitializeSdk so that its answer cannot come while nobody listens.
    Subscribe(e.OnSdkInitializedEvent, OnSdkInitializedEvent);
    sdk.SetSdkKey(CoreConfig::AdsSdkKey());
    sdk.InitializeSdk();

    Subscribe(e.OnInterstitialLoadedEvent, OnInterstitialLoaded);
    Subscribe(e.OnInterstitialLoadFailedEvent, OnInterstitialFailed);
    Subscribe(e.OnInterstitialAdFailedToDisplayEvent, InterstitialFailedToDisplay);
    Subscribe(e.OnInterstitialHiddenEvent, OnInterstitialDismissed);
    Subscribe(e.OnInterstitialDisplayedEvent, OnInterstitialDisplayed);
    Subscribe(e.OnRewardedAdLoadedEvent, OnRewardedAdLoaded);
    Subscribe(e.OnRewardedAdHiddenEvent, RewardedVideoAdClosedEvent);
    Subscribe(e.OnRewardedAdLoadFailedEvent, OnRewardedAdFailed);
    Subscribe(e.OnRewardedAdFailedToDisplayEvent, OnRewardedAdFailedToDisplay);
    Subscribe(e.OnRewardedAdReceivedRewardEvent, OnRewardedAdReceivedReward);
    Subscribe(e.OnRewardedAdDisplayedEvent, OnRewardedAdDisplayedEvent);
    Subscribe(e.OnBannerAdLoadedEvent, OnBannerAdLoadedEvent);
    Subscribe(e.OnBannerAdLoadFailedEvent, OnBannerAdLoadFailedEvent);
}

void AdsMediation::OnSdkInitializedEvent(const AdSdkConfiguration& config) {
    Log::WriteDeveloper("INIT AD SDK COMPLETED >> " + config.ToString());
    // Set before the banner request below, which ShowBanner would otherwise pass over.
    _initializedCore = true;
    Sdk().SetHasUserConsent(true);
    if (Uses(_adTypes, ADType::Rewarded)) Cache(ADType::Rewarded);
    if (Uses(_adTypes, ADType::Interstitial)) Cache(ADType::Interstitial);
    if (_showBannerAuto && Uses(_adTypes, ADType::Banner)) ShowBanner(false);
}

// Takes one kind at a time: ADType::All and ADType::Banner load nothing, which is why the SDK
// handler asks for each kind separately.
void AdsMediation::Cache(ADType adType) {
    if (adType == ADType::Rewarded)
        Sdk().LoadRewardedAd(_rewardedAdUnitId);
    else if (adType == ADType::Interstitial)
        Sdk().LoadInterstitial(_interstitialAdUnitId);
}

bool AdsMediation::HasInterstitial() {
    return Sdk().IsInterstitialReady(_interstitialAdUnitId);
}

// The caller checks HasInterstitial first; the result here says only that the request was made.
bool AdsMediation::ShowInterstitial() {
    Sdk().ShowInterstitial(_interstitialAdUnitId);
    return true;
}

bool AdsMediation::HasRewardedVideo() {
    return Sdk().IsRewardedAdReady(_rewardedAdUnitId);
}

bool AdsMediation::ShowRewardedVideo() {
    if (!Sdk().IsRewardedAdReady(_rewardedAdUnitId)) return false;
    Sdk().ShowRewardedAd(_rewardedAdUnitId);
    return true;
}

bool AdsMediation::ShowBanner(bool top) {
    // One banner at a time, and none before the SDK is ready. The edge is fixed at creation, so
    // moving the banner to the other edge takes a HideBanner first.
    if (!_bannerCreated && _initializedCore) {
        _bannerCreated = true;
        Sdk().CreateBanner(_bannerAdUnitId, top ? BannerPosition::TopCenter : BannerPosition::BottomCenter);
        Sdk().ShowBanner(_bannerAdUnitId);
    }
    return true;
}

void AdsMediation::HideBanner(bool) {
    // The banner is destroyed below, so the next ShowBanner has to create a new one.
    _bannerCreated = false;
    Sdk().HideBanner(_bannerAdUnitId);
    Sdk().DestroyBanner(_bannerAdUnitId);
}

// One check serves both kinds. If both loads failed before it runs, it retries both, and a further
// run finds the flags clear and loads nothing. Each flag is cleared before its load, so that a
// failure reported during the load is not wiped out.
void AdsMediation::CheckFailed() {
    Log::WriteDeveloper("CHECK FAILED LOAD");
    if (_interstitialFailed) {
        _interstitialFailed = false;
        Cache(ADType::Interstitial);
    }
    if (_rewardedFailed) {
        _rewardedFailed = false;
        Sdk().LoadRewardedAd(_rewardedAdUnitId);
    }
}

void AdsMediation::OnInterstitialLoaded(const std::string& adUnitId) {
    Log::WriteDeveloper("Interst Loaded " + Unit(adUnitId));
}

void AdsMediation::OnInterstitialFailed(const std::string& adUnitId, int errorCode) {
    Log::WriteDeveloper("Interst FAILED " + Unit(adUnitId) + " >err: " + std::to_string(errorCode));
    _interstitialFailed = true;
    // Each failed load books another check, so the retries go on at the same pace until a load
    // succeeds.
    TimerCall::RunLater(CheckFailed, kRetrySeconds);
}

void AdsMediation::InterstitialFailedToDisplay(const std::string& adUnitId, int errorCode) {
    Log::WriteDeveloper("Interst fail Display! " + Unit(adUnitId) + " >err: " + std::to_string(errorCode));
    // Reloads at once, without the retry delay. The listeners are told nothing, since they never
    // heard of this advert opening.
    Cache(ADType::Interstitial);
}

void AdsMediation::OnInterstitialDismissed(const std::string& adUnitId) {
    Log::WriteDeveloper("Interst Dismissed !! [!]" + Unit(adUnitId));
    Ads::onInterstitialHidden();
    Cache(ADType::Interstitial);
}

void AdsMediation::OnInterstitialDisplayed(const std::string& adUnitId) {
    Log::WriteDeveloper("Interst Show Success " + Unit(adUnitId));
    // An interstitial counts as an impression as soon as it appears; a rewarded video counts only
    // when its reward is granted.
    Ads::onInterstitialCompleted(adUnitId);
    Ads::onInterstitialShown();
    Cache(ADType::Interstitial);
}

void AdsMediation::OnRewardedAdLoaded(const std::string& adUnitId) {
    Log::WriteDeveloper("REW Loaded " + Unit(adUnitId));
}

void AdsMediation::RewardedVideoAdClosedEvent(const std::string& adUnitId) {
    Log::WriteDeveloper("REW Closed " + Unit(adUnitId));
    // The reward is paid before the listeners hear that the video has closed. A video closed early
    // pays nothing, but the listeners are still told, so that they can undo what they did when it
    // opened.
    if (_rewardedFinished) {
        Ads::onRewardedClosed(adUnitId, 0);
        _rewardedFinished = false;
    }
    Ads::onRewardedHidden();
    Cache(ADType::Rewarded);
}

void AdsMediation::OnRewardedAdFailed(const std::string& adUnitId, int errorCode) {
    Log::WriteDeveloper("REW FAILED ! " + Unit(adUnitId) + " >err: " + std::to_string(errorCode));
    _rewardedFailed = true;
    TimerCall::RunLater(CheckFailed, kRetrySeconds);
}

void AdsMediation::OnRewardedAdFailedToDisplay(const std::string& adUnitId, int) {
    Log::WriteDeveloper("FAILED TO DISPLAY " + Unit(adUnitId));
    Cache(ADType::Rewarded);
}

void AdsMediation::OnRewardedAdReceivedReward(const std::string& adUnitId, const AdReward& reward) {
    Log::WriteDeveloper("REW " + Unit(adUnitId) + " > " + reward.ToString());
    // Only noted here; RewardedVideoAdClosedEvent runs the callback once the video has closed.
    _rewardedFinished = true;
    Ads::onRewardedCompleted(adUnitId);
}

void AdsMediation::OnRewardedAdDisplayedEvent(const std::string& adUnitId) {
    Log::WriteDeveloper("REW SHOWN " + Unit(adUnitId));
    Ads::onRewardedShown();
}

void AdsMediation::OnBannerAdLoadedEvent(const std::string& adUnitId) {
    Ads::onBannerLoaded(adUnitId);
}

void AdsMediation::OnBannerAdLoadFailedEvent(const std::string& adUnitId, int errorCode) {
    // Only logged: CheckFailed handles interstitials and rewarded videos, not banners.
    Log::WriteDeveloper("Banner FAILED " + Unit(adUnitId) + " >err: " + std::to_string(errorCode));
}

void AdsMediation::Reset() {
    Subscriptions& s = Subscribed();
    // The network the subscriptions were made on may be gone already; only undo them on it.
    if (s.network == &AdNetwork::Current())
        for (auto& undo : s.undo)
            undo();
    // Dropped even when they were not run, because their references may point into a network that
    // is gone.
    s.undo.clear();
    s.network = nullptr;
    _initialized = _initializedCore = _rewardedFinished = _bannerCreated = false;
    // With these clear, a check booked before the reset finds nothing to load.
    _rewardedFailed = _interstitialFailed = false;
    _showBannerAuto = true;
    _adTypes = ADType::All;
    _interstitialAdUnitId.clear();
    _rewardedAdUnitId.clear();
    _bannerAdUnitId.clear();
}
