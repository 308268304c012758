#include "engine/services/SimulatedAdNetwork.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kUnit = "0123456789abcdef";

/// Answers of `loads` rewarded loads made one after another: 'F' filled, 'n' no fill.
std::string LoadAnswers(double fillRate, int loads) {
    SceneRunner runner;
    AdNetworkSettings s;
    s.initDelay = 0;
    s.loadLatency = 0.1;
    s.timeoutRate = 0;
    s.fillRate = fillRate;
    s.rewardedSeconds = 0.5;
    s.closeButtonDelay = 0.5;
    s.viewerCloseDelay = 0.1;
    auto owned = std::make_unique<SimulatedAdNetwork>(s);
    SimulatedAdNetwork& net = *owned;
    AdNetwork::SetCurrent(std::move(owned));
    std::string answers;
    net.Events().OnRewardedAdLoadedEvent.Add([&](const std::string&) { answers += 'F'; });
    net.Events().OnRewardedAdLoadFailedEvent.Add([&](const std::string&, int code) {
        EXPECT_EQ(code, AdErrorCode::NoFill);
        answers += 'n';
    });
    net.SetSdkKey(std::string(86, 'k'));
    net.InitializeSdk();
    runner.StepFrame();
    EXPECT_TRUE(net.IsInitialized());
    for (int i = 0; i < loads; ++i) {
        net.LoadRewardedAd(kUnit);
        runner.RunFor(0.2f);
        // A filled advert is used up by showing it, so the next load asks anew.
        if (net.IsRewardedAdReady(kUnit)) net.ShowRewardedAd(kUnit);
        runner.RunFor(static_cast<float>(s.rewardedSeconds + s.viewerCloseDelay) + 0.2f);
    }
    AdNetwork::SetCurrent(nullptr);
    return answers;
}

// No-fills come evenly at the fill rate's pace, never first: a launch's first advert loads.
TEST(SimulatedAdNetwork, NoFillsAreSpreadEvenlyAndTheFirstLoadFills) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "FFFFFFFFFFFFFFFFFFFF"},  {0.9, "FFFFFFFFFnFFFFFFFFFn"}, {0.5, "FnFnFnFnFnFnFnFnFnFn"},
        {0.25, "FnnnFnnnFnnnFnnnFnnn"}, {0.0, "nnnnnnnnnnnnnnnnnnnn"},
    };
    for (auto [rate, expected] : cases) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(LoadAnswers(rate, 20), expected);
    }
}

} // namespace
