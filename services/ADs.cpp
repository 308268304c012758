/*
 * Simulates rewarded videos in debug builds by paying the callback during the call, and offers no
 * adverts in other builds.
 */
#include "services/ADs.h"

#include "engine/core/Application.h"

void ADs::Init(ADType, bool) {
    if (_initialized) return;
    _initialized = true;
}

bool ADs::HasRewardedVideo() {
    return Application::IsDebugBuild();
}

bool ADs::ShowRewardedVideo(RewardCallback callback) {
    if (!HasRewardedVideo()) return false;
    _RewardedCompleted = std::move(callback);
    // A debug build has no advert network: the video counts as watched at once.
    if (_RewardedCompleted) _RewardedCompleted(0);
    return true;
}

bool ADs::ShowInterstitialAuto() {
    return false;
}

void ADs::Notify(const std::vector<Listener>& listeners, bool rewarded) {
    // The loop runs over a copy, because a listener that adds to or clears the list would
    // invalidate the iterators.
    auto copy = listeners;
    for (auto& l : copy) {
        if (l) l(rewarded);
    }
}

void ADs::Reset() {
    _initialized = false;
    _RewardedCompleted = nullptr;
    _AdShown.clear();
    _AdHidden.clear();
}
