/*
 * Decides when adverts may show and passes the showing itself to AdsMediation. Requests go down
 * through the Show methods; AdsMediation calls back through the on... methods, which count
 * impressions, pay the reward and tell the listeners. The opportunity counter and the time of the
 * last interstitial live in Stats, not here.
 */
#include "services/Ads.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/AdNetwork.h"
#include "persistence/RemoteValues.h"
#include "persistence/Stats.h"
#include "services/AdsMediation.h"
#include "services/Analytics.h"
#include "services/EventReporter.h"

#include <any>
#include <cmath>

namespace {
// Shared by the interval check and onRewardedCompleted. The value must be stored as an int, or the
// check treats it as absent.
constexpr const char* kLastInterstitialTime = "last_show_interstitial_time";
} // namespace

void Ads::Init(ADType adType, bool showBannerAuto) {
    _initialized = true;
    // Later calls reach this too, but AdsMediation returns early once started, so the first call's
    // choices stand.
    AdsMediation::Init(adType, showBannerAuto);
}

bool Ads::HasInterstitial() {
    return AdsMediation::HasInterstitial();
}

bool Ads::ShowInterstitial() {
    // AdsMediation::ShowInterstitial reports true without looking, so readiness has to be checked
    // here.
    if (!HasInterstitial()) return false;
    return AdsMediation::ShowInterstitial();
}

bool Ads::HasRewardedVideo() {
    return Application::IsDebugBuild() || AdsMediation::HasRewardedVideo();
}

bool Ads::ShowRewardedVideo(RewardCallback callback) {
    if (!HasRewardedVideo()) return false;
    _RewardedCompleted = std::move(callback);
    // Debug builds play no video: it counts as watched at once.
    if (Application::IsDebugBuild()) {
        // A copy: the reward may ask for the next video, which replaces the stored callback.
        if (RewardCallback reward = _RewardedCompleted) reward(0);
        return true;
    }
    // Cleared before each video, so a reward noted for an earlier one cannot pay for this one.
    AdsMediation::_rewardedFinished = false;
    return AdsMediation::ShowRewardedVideo();
}

int Ads::NowSeconds() {
    return static_cast<int>(std::floor(Time::RealtimeSinceStartup()));
}

bool Ads::ShowInterstitialAuto() {
    Stats& stats = Stats::Instance();
    // The counter numbers the opportunities. With the declared defaults, -1 and 2, counters 0 and
    // 1 show nothing, and from 2 on the interval decides.
    const int n = stats.adCounter();
    bool shown = false;
    // An exact match skips the interval and may lie below the starting number.
    if (n == RemoteValues::InterstitialShowAtLevel()) {
        shown = ShowInterstitial();
        Analytics::SendEvent("SHOW_INTERSTITIAL", "has", shown ? 1 : 0);
    } else if (n >= RemoteValues::InterstitialStartAt()) {
        const int day = stats.DaysFromStart();
        const int interval = RemoteValues::InterstitialInterval(day);
        shown = ShowInterstitialInterval(interval);
    }
    // Counted whether or not an advert was shown, so an opportunity with nothing ready is used up.
    stats.adCounter(n + 1);
    return shown;
}

bool Ads::ShowInterstitialInterval(int seconds) {
    // In 64 bits: neither the interval nor the stored time is trusted to keep the sums in an int.
    Stats& stats = Stats::Instance();
    const int now = NowSeconds();
    const std::any stored = stats.GetTempVar(kLastInterstitialTime);
    // The pointer form of any_cast gives null for an empty value or another type, where the other
    // form would throw.
    const int* storedTime = std::any_cast<int>(&stored);
    // With no stored time the interval counts as just over: at second 50 with an interval of 38,
    // last becomes 12 and 50 - 12 is not below 38. Had an advert been shown at second 20, only 30
    // would have passed and the call would return false.
    const long long last = storedTime ? *storedTime : static_cast<long long>(now) - seconds;
    if (now - last < seconds) return false;
    const bool shown = ShowInterstitial();
    // Only a shown advert restarts the interval; after a failed attempt the next opportunity may
    // try at once.
    if (shown) stats.SetTempVar(kLastInterstitialTime, now);
    Analytics::SendEvent("SHOW_INTERSTITIAL", "has", shown ? 1 : 0);
    return shown;
}

bool Ads::ShowBanner(bool top) {
    return AdsMediation::ShowBanner(top);
}

void Ads::HideBanner(bool top) {
    AdsMediation::HideBanner(top);
}

bool Ads::HasBanner() {
    return AdsMediation::HasBanner();
}

void Ads::onBannerLoaded(const std::string&) {
    Log::WriteDeveloper("onBannerLoaded");
    const int counter = Stats::Instance().ParamIncInt("ad_impr_banner", 1);
    Analytics::SendEvent("AdImpression", "ad_type", "banner", "counter", counter);
    EventReporter::SendEvent("video_ads_watch", "ad_type", "banner");
}

void Ads::onInterstitialCompleted(const std::string&) {
    Log::WriteDeveloper("onInterstitialCompleted");
    const int counter = Stats::Instance().ParamIncInt("ad_impr_interstitial", 1);
    Analytics::SendEvent("AdImpression", "ad_type", "interstitial", "counter", counter);
    EventReporter::SendEvent("video_ads_watch", "ad_type", "interstitial");
}

void Ads::onRewardedCompleted(const std::string&) {
    Log::WriteDeveloper("onRewardedCompleted");
    const int counter = Stats::Instance().ParamIncInt("ad_impr_rewarded", 1);
    Analytics::SendEvent("AdImpression", "ad_type", "rewarded", "counter", counter);
    // A watched video restarts the interstitial interval.
    if (RemoteValues::InterstitialRewardedInterval())
        Stats::Instance().SetTempVar(kLastInterstitialTime, NowSeconds());
}

void Ads::onRewardedClosed(const std::string&, int value) {
    Log::WriteDeveloper("onRewardedClosed");
    // The stored callback is not cleared here; it stays until the next video replaces it or Reset
    // drops it.
    if (RewardCallback reward = _RewardedCompleted) reward(value);
}

void Ads::onRewardedShown() {
    Notify(_AdShown, true);
}

void Ads::onRewardedHidden() {
    Notify(_AdHidden, true);
}

void Ads::onInterstitialShown() {
    Notify(_AdShown, false);
}

void Ads::onInterstitialHidden() {
    Notify(_AdHidden, false);
}

void Ads::Notify(const Listeners& listeners, bool rewarded) {
    listeners.Invoke(rewarded);
}

void Ads::Reset() {
    _initialized = false;
    _RewardedCompleted = nullptr;
    _AdShown.Clear();
    _AdHidden.Clear();
    // Must come before the network is replaced: AdsMediation takes its handlers off only while the
    // network it subscribed to is still the current one.
    AdsMediation::Reset();
    AdNetwork::SetCurrent(nullptr);
}
