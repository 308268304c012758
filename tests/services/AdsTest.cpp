#include "game/GameSceneFixture.h"

#include "engine/core/MainThread.h"
#include "engine/services/AdNetwork.h"
#include "engine/services/AdOverlay.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "game/Game.h"
#include "persistence/CoreConfig.h"
#include "services/Ads.h"
#include "services/AdsMediation.h"
#include "ui/UIProc.h"

#include <chrono>
#include <optional>
#include <thread>

namespace {

/// The game scene over a simulated ad network that answers quickly and always fills.
class AdFlow : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        Application::SetDebugBuild(false);
    }
    void TearDown() override {
        GameScene::TearDown();
        RemoteSettings::Shutdown();
        MainThread::Drain();
        Application::SetDebugBuild(true);
    }

    static AdNetworkSettings Quick() {
        AdNetworkSettings s;
        s.initDelay = 0.5;
        s.loadLatency = 0.2;
        s.fillRate = 1;
        s.timeoutRate = 0;
        s.displayFailureRate = 0;
        s.bannerRefresh = 0;
        return s;
    }
    SimulatedAdNetwork& UseNetwork(const AdNetworkSettings& settings = Quick()) {
        auto network = std::make_unique<SimulatedAdNetwork>(settings);
        SimulatedAdNetwork& n = *network;
        AdNetwork::SetCurrent(std::move(network));
        return n;
    }
    SimulatedAdNetwork& Net() { return static_cast<SimulatedAdNetwork&>(AdNetwork::Current()); }

    /// Remote settings from a local file; returns once they are in use.
    void UseRemote(nlohmann::json doc) {
        const int marker = ++m_remoteDocs;
        doc["test_doc"] = marker;
        m_data.Write("remote.json", doc.dump());
        RemoteSettings::Start((m_data.Path() / "remote.json").string());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (RemoteSettings::GetInt("test_doc", 0) != marker &&
               std::chrono::steady_clock::now() < deadline) {
            MainThread::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(RemoteSettings::GetInt("test_doc", 0), marker);
    }

    /// Starts the scene and runs past the advertising start-up: the SDK is up and has loaded.
    void StartScene() {
        Start();
        // The debug text, which only debug builds show, records the bridge's lines.
        UIProc::Instance()->m_txtDebug->GetSceneObject().SetActive(true);
        RunFor(2.0f);
        Ads::_AdShown.Add([this](bool rewarded) { m_shown.push_back(rewarded); });
        Ads::_AdHidden.Add([this](bool rewarded) { m_hidden.push_back(rewarded); });
    }
    /// Runs until no full-screen advert is open (at most `limit` seconds).
    void RunUntilClosed(float limit = 30) {
        for (float t = 0; t < limit && Net().IsFullscreenAdOpen(); t += App::kHeadlessFrameTime)
            Frame();
        ASSERT_FALSE(Net().IsFullscreenAdOpen());
        Frame(); // the hidden callback arrives at the next frame
    }
    int CountEvents(const std::string& name, const std::string& adType = "") const {
        int n = 0;
        for (const SinkEvent& e : Events("main"))
            if (e.event == name && (adType.empty() || e.params.value("ad_type", "") == adType)) ++n;
        return n;
    }
    std::string DebugText() { return UIProc::Instance()->m_txtDebug->GetText(); }

    std::vector<bool> m_shown, m_hidden;
    int m_remoteDocs = 0;
};

TEST_F(AdFlow, StartUpInitialisesOnceWithTheBuildValuesAndShowsTheBanner) {
    UseNetwork();
    StartScene();
    EXPECT_TRUE(Net().IsInitialized());
    EXPECT_TRUE(AdsMediation::_initializedCore);
    // UIProc's delayed second start asked for no banner (level 1 is below the threshold): ignored.
    EXPECT_EQ(AdsMediation::_adTypes, ADType::All);
    EXPECT_TRUE(AdsMediation::_showBannerAuto);
    EXPECT_TRUE(Ads::HasBanner());
    EXPECT_EQ(AdNetwork::Current().Events().OnBannerAdLoadedEvent.Count(), 2u) << "the bridge and the cover";
    EXPECT_EQ(AdNetwork::Current().Events().OnSdkInitializedEvent.Count(), 1u);
    EXPECT_EQ(AdsMediation::_rewardedAdUnitId, CoreConfig::RewardedAdUnitId());
    EXPECT_TRUE(Ads::HasInterstitial());
    EXPECT_TRUE(Ads::HasRewardedVideo());
    EXPECT_NE(Net().VisibleBanner(), nullptr);
    EXPECT_EQ(Stats::Instance().GetParamInt("ad_impr_banner", 0), 1);
    EXPECT_EQ(CountEvents("AdImpression", "banner"), 1);
    EXPECT_NE(DebugText().find("INIT AD SDK COMPLETED >> "), std::string::npos);
    // The build's key and ad-unit ids never show; their length may.
    for (const std::string* secret : {&CoreConfig::AdsSdkKey(), &CoreConfig::InterstitialAdUnitId(),
                                      &CoreConfig::RewardedAdUnitId(), &CoreConfig::BannerAdUnitId()})
        EXPECT_EQ(DebugText().find(*secret), std::string::npos);
    EXPECT_NE(DebugText().find("REW Loaded <unit id, 16 chars>"), std::string::npos);
}

TEST_F(AdFlow, TheBannerIsMadeOnceAndOnlyHidingItLetsANewOneBeMade) {
    UseNetwork();
    StartScene();
    BannerPosition position = BannerPosition::TopCenter;
    ASSERT_NE(Net().VisibleBanner(&position), nullptr);
    EXPECT_EQ(position, BannerPosition::BottomCenter);
    Stats& stats = Stats::Instance();

    EXPECT_TRUE(Ads::ShowBanner(true)) << "already made: nothing changes";
    RunFor(1.0f);
    ASSERT_NE(Net().VisibleBanner(&position), nullptr);
    EXPECT_EQ(position, BannerPosition::BottomCenter);
    EXPECT_EQ(stats.GetParamInt("ad_impr_banner", 0), 1);

    Ads::HideBanner(false);
    EXPECT_FALSE(Ads::HasBanner());
    EXPECT_EQ(Net().VisibleBanner(), nullptr);
    EXPECT_TRUE(Ads::ShowBanner(true));
    EXPECT_TRUE(Ads::HasBanner());
    RunFor(0.5f);
    ASSERT_NE(Net().VisibleBanner(&position), nullptr);
    EXPECT_EQ(position, BannerPosition::TopCenter);
    EXPECT_EQ(stats.GetParamInt("ad_impr_banner", 0), 2);
}

TEST_F(AdFlow, APressOnTheBannerIsTheAdvertsAndOneAboveItTheGames) {
    UseNetwork();
    StartScene();
    UIProc::Instance()->onClickPlayMain();
    Frame();
    const AdOverlay::Rect banner =
        AdOverlay::BannerRect(Screen::Width(), Screen::Height(), Screen::Dpi(), BannerPosition::BottomCenter);
    const Vec2 onBanner(banner.x + 0.5f * banner.w, banner.y + 0.5f * banner.h);
    auto press = [&](Vec2 at) {
        Input::FeedPointer(PointerAction::Down, at.x, at.y);
        Frame();
        Input::FeedPointer(PointerAction::Move, at.x, 480); // dragged up into the play area
        Frame();
    };
    auto release = [&] {
        Input::FeedPointer(PointerAction::Up, onBanner.x, 480);
        Frame();
    };

    press(onBanner);
    EXPECT_FALSE(Input::IsPointerPressed());
    EXPECT_FALSE(Game::Instance()->m_isPressed) << "the car does not aim";
    release();

    // Once the banner is gone its place is the game's again.
    Ads::HideBanner(false);
    Frame();
    press(onBanner);
    EXPECT_TRUE(Input::IsPointerPressed());
    release();

    Ads::ShowBanner(false);
    RunFor(0.5f);
    ASSERT_NE(Net().VisibleBanner(), nullptr);
    press(Vec2(onBanner.x, banner.y - 4));
    EXPECT_TRUE(Input::IsPointerPressed()) << "just above the banner";
    EXPECT_TRUE(Game::Instance()->m_isPressed);
    release();
}

TEST_F(AdFlow, InterstitialOpportunitiesArePaced) {
    UseNetwork();
    StartScene();
    Stats& stats = Stats::Instance();
    // The first two opportunities never show, and still count.
    EXPECT_FALSE(Ads::ShowInterstitialAuto());
    EXPECT_FALSE(Ads::ShowInterstitialAuto());
    EXPECT_EQ(stats.adCounter(), 2);
    EXPECT_EQ(CountEvents("SHOW_INTERSTITIAL"), 0);

    // The third passes the interval (first check of the run) and shows.
    EXPECT_TRUE(Ads::ShowInterstitialAuto());
    EXPECT_TRUE(Net().IsFullscreenAdOpen());
    EXPECT_TRUE(Input::IsGameInputBlocked());
    Frame();
    EXPECT_EQ(m_shown, std::vector<bool>{false});
    EXPECT_EQ(stats.GetParamInt("ad_impr_interstitial", 0), 1);
    EXPECT_EQ(CountEvents("AdImpression", "interstitial"), 1);
    RunUntilClosed();
    EXPECT_EQ(m_hidden, std::vector<bool>{false});
    EXPECT_FALSE(Input::IsGameInputBlocked());

    // 10 s after it was shown: refused by the 38 s interval, with no event.
    const int shownAt = stats.GetTempVarInt("last_show_interstitial_time", -1);
    RunFor(static_cast<float>(shownAt + 10) - static_cast<float>(Time::RealtimeSinceStartup()));
    const int eventsBefore = CountEvents("SHOW_INTERSTITIAL");
    EXPECT_FALSE(Ads::ShowInterstitialAuto());
    EXPECT_EQ(CountEvents("SHOW_INTERSTITIAL"), eventsBefore);
    EXPECT_EQ(stats.adCounter(), 4);

    // 38 s after it: shown again.
    RunFor(28.5f);
    EXPECT_TRUE(Ads::ShowInterstitialAuto());
    RunUntilClosed();
    EXPECT_EQ(stats.GetParamInt("ad_impr_interstitial", 0), 2);
}

TEST_F(AdFlow, AnOpportunityThatShowedNothingDoesNotHoldTheNextBack) {
    AdNetworkSettings s = Quick();
    s.fillRate = 0;
    SimulatedAdNetwork& net = UseNetwork(s);
    StartScene();
    Stats::Instance().adCounter(2);
    EXPECT_FALSE(Ads::ShowInterstitialAuto()) << "nothing loaded";
    EXPECT_EQ(Last("engine", "SHOW_INTERSTITIAL").params.value("has", -1), 0);
    s.fillRate = 1;
    net.SetSettings(s);
    RunFor(2.5f); // the 2 s retry loads one
    EXPECT_TRUE(Ads::ShowInterstitialAuto());
}

TEST_F(AdFlow, PacingHoldsAtTheEndsOfTheIntRange) {
    AdNetworkSettings s = Quick();
    s.fillRate = 0; // nothing shows, so no case leaves a time behind for the next
    UseNetwork(s);
    StartScene();
    RunFor(3.0f);
    Stats& stats = Stats::Instance();
    const int now = static_cast<int>(Time::RealtimeSinceStartup());
    const struct {
        std::optional<int> last;
        int interval;
        bool passes;
    } cases[] = {
        {std::nullopt, INT32_MIN, true}, {std::nullopt, INT32_MAX, true}, {now, INT32_MAX, false},
        {INT32_MIN, INT32_MAX, true},    {INT32_MAX, 0, false},           {INT32_MAX, INT32_MIN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.last.value_or(-1)) + " " + std::to_string(c.interval));
        if (c.last) stats.SetTempVar("last_show_interstitial_time", *c.last);
        const int before = CountEvents("SHOW_INTERSTITIAL");
        EXPECT_FALSE(Ads::ShowInterstitialInterval(c.interval));
        EXPECT_EQ(CountEvents("SHOW_INTERSTITIAL"), before + (c.passes ? 1 : 0));
    }
}

TEST_F(AdFlow, ShowAtLevelAndTheDayKeyedIntervalComeFromRemoteSettings) {
    UseRemote({{"ad_interstitial_show_at_level", 5},
               {"ad_interstitial_start_at", 100},
               {"ad_interstitial_interval_day1", 4}});
    UseNetwork();
    StartScene();
    Stats& stats = Stats::Instance();
    stats.adCounter(5);
    // The sixth opportunity shows with no interval check, even right after another advert.
    stats.SetTempVar("last_show_interstitial_time", static_cast<int>(Time::RealtimeSinceStartup()));
    EXPECT_TRUE(Ads::ShowInterstitialAuto());
    EXPECT_EQ(Last("engine", "SHOW_INTERSTITIAL").params.value("has", -1), 1);
    RunUntilClosed();
    RunFor(0.5f); // reloaded

    // On day 1 the interval is "ad_interstitial_interval_day1" (4 s here, 38 s on day 0).
    UseRemote({{"ad_interstitial_start_at", 0}, {"ad_interstitial_interval_day1", 4}});
    stats.SetTempVar("last_show_interstitial_time", static_cast<int>(Time::RealtimeSinceStartup()) - 5);
    EXPECT_FALSE(Ads::ShowInterstitialAuto()) << "day 0 keeps the 38 s default";
    m_now += std::chrono::hours(24);
    ASSERT_EQ(stats.DaysFromStart(), 1);
    EXPECT_TRUE(Ads::ShowInterstitialAuto());
}

TEST_F(AdFlow, RewardedVideoWatchedThroughRewardsOnCloseWhileTheGameIsMuted) {
    UseRemote({{"skip_levels_num", 0}});
    UseNetwork();
    StartScene();
    Stats& stats = Stats::Instance();
    stats.muteSFX(false);
    stats.muteVibro(true);
    ASSERT_EQ(stats.level(), 1);

    UIProc::Instance()->onClickSkipLevel(); // the skip button's handler: reward = next level
    ASSERT_TRUE(Net().IsFullscreenAdOpen());
    Frame();
    EXPECT_EQ(m_shown, std::vector<bool>{true});
    EXPECT_TRUE(SoundsMan::IsMuted());
    EXPECT_FALSE(Haptics::IsEnabled());

    // A press on the play area while the video plays does not reach the game.
    Input::FeedPointer(PointerAction::Down, 270, 600);
    Frame();
    EXPECT_FALSE(Game::Instance()->m_isPressed);
    Input::FeedPointer(PointerAction::Up, 270, 600);
    Frame();

    RunFor(10);
    EXPECT_EQ(stats.level(), 1) << "no reward before the video closes";
    RunUntilClosed();
    EXPECT_EQ(stats.level(), 2);
    EXPECT_EQ(m_hidden, std::vector<bool>{true});
    EXPECT_FALSE(SoundsMan::IsMuted());
    EXPECT_FALSE(Haptics::IsEnabled()) << "follows the stored setting";
    EXPECT_EQ(stats.GetParamInt("ad_impr_rewarded", 0), 1);
    EXPECT_EQ(Last("main", "AdImpression").params.value("ad_type", ""), "rewarded");
    const std::string text = DebugText();
    EXPECT_LT(text.find("REW SHOWN "), text.find("onRewardedCompleted"));
    EXPECT_LT(text.find("onRewardedCompleted"), text.find("onRewardedClosed"));

    // The reward restarted the interstitial interval: 20 s later an opportunity is refused.
    const int rewardedAt = stats.GetTempVarInt("last_show_interstitial_time", -1);
    EXPECT_GE(rewardedAt, 15);
    stats.adCounter(2);
    RunFor(static_cast<float>(rewardedAt + 20) - static_cast<float>(Time::RealtimeSinceStartup()));
    EXPECT_FALSE(Ads::ShowInterstitialAuto());
}

TEST_F(AdFlow, RewardedVideoClosedEarlyGivesNothingButStillTellsTheListeners) {
    AdNetworkSettings s = Quick();
    s.watchToEnd = false;
    UseNetwork(s);
    StartScene();
    int rewards = 0;
    ASSERT_TRUE(Ads::ShowRewardedVideo([&rewards](int) { ++rewards; }));
    RunUntilClosed();
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(m_shown, std::vector<bool>{true});
    EXPECT_EQ(m_hidden, std::vector<bool>{true});
    EXPECT_EQ(Stats::Instance().GetParamInt("ad_impr_rewarded", 0), 0);
    RunFor(0.5f);
    EXPECT_TRUE(Ads::HasRewardedVideo()) << "the next one is loaded";

    // The pointer on the close button closes the next one early too, once the button shows.
    ASSERT_TRUE(Ads::ShowRewardedVideo([&rewards](int) { ++rewards; }));
    RunFor(3.2f);
    ASSERT_TRUE(Net().IsFullscreenAdOpen());
    AdOverlay::Rect close = AdOverlay::CloseButton(Screen::Width(), Screen::Height());
    Input::FeedPointer(PointerAction::Down, close.x + 0.5f * close.w, close.y + 0.5f * close.h);
    Frame();
    EXPECT_FALSE(Net().IsFullscreenAdOpen());
    Input::FeedPointer(PointerAction::Up, close.x + 0.5f * close.w, close.y + 0.5f * close.h);
    RunFor(0.2f);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(Game::Instance()->m_isPressed) << "the press that closed the advert is not the game's";
}

TEST_F(AdFlow, FailedLoadsAreRetriedEveryTwoSecondsUntilTheyLoad) {
    AdNetworkSettings s = Quick();
    s.fillRate = 0;
    SimulatedAdNetwork& net = UseNetwork(s);
    std::vector<double> failures;
    net.Events().OnRewardedAdLoadFailedEvent.Add([&](const std::string&, int code) {
        EXPECT_EQ(code, AdErrorCode::NoFill);
        failures.push_back(Time::RealtimeSinceStartup());
    });
    StartScene();
    RunFor(5);
    ASSERT_GE(failures.size(), 3u);
    for (size_t i = 1; i < failures.size(); ++i)
        EXPECT_NEAR(failures[i] - failures[i - 1], 2.0 + s.loadLatency, 0.07);
    EXPECT_FALSE(AdsMediation::HasRewardedVideo());

    s.fillRate = 1;
    net.SetSettings(s);
    RunFor(2.5f);
    EXPECT_TRUE(AdsMediation::HasRewardedVideo());
    const size_t settled = failures.size();
    RunFor(5);
    EXPECT_EQ(failures.size(), settled) << "no more retries once loaded";
    EXPECT_FALSE(AdsMediation::_rewardedFailed);
}

TEST_F(AdFlow, TimeoutsFailWithTheirOwnCodeAfterTheTimeout) {
    AdNetworkSettings s = Quick();
    s.timeoutRate = 1;
    s.loadTimeout = 1.0;
    SimulatedAdNetwork& net = UseNetwork(s);
    std::vector<std::pair<double, int>> failures;
    net.Events().OnInterstitialLoadFailedEvent.Add(
        [&](const std::string&, int code) { failures.emplace_back(Time::RealtimeSinceStartup(), code); });
    StartScene();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].second, AdErrorCode::Timeout);
    EXPECT_NEAR(failures[0].first, s.initDelay + s.loadTimeout, 0.1);
    EXPECT_NE(DebugText().find(" >err: -1001"), std::string::npos);
}

TEST_F(AdFlow, DisplayFailuresRequestANewAdvertAtOnceAndTellNoListener) {
    AdNetworkSettings s = Quick();
    s.displayFailureRate = 1;
    SimulatedAdNetwork& net = UseNetwork(s);
    std::vector<int> interstitialCodes, rewardedCodes;
    net.Events().OnInterstitialAdFailedToDisplayEvent.Add(
        [&](const std::string&, int code) { interstitialCodes.push_back(code); });
    net.Events().OnRewardedAdFailedToDisplayEvent.Add(
        [&](const std::string&, int code) { rewardedCodes.push_back(code); });
    StartScene();
    int rewards = 0;
    ASSERT_TRUE(Ads::ShowInterstitial());
    ASSERT_TRUE(Ads::ShowRewardedVideo([&rewards](int) { ++rewards; }));
    EXPECT_FALSE(Net().IsFullscreenAdOpen());
    Frame();
    EXPECT_FALSE(Ads::HasInterstitial());
    RunFor(0.3f); // one load latency
    EXPECT_TRUE(Ads::HasInterstitial()) << "requested again at once";
    EXPECT_TRUE(AdsMediation::HasRewardedVideo());
    EXPECT_TRUE(m_shown.empty());
    EXPECT_TRUE(m_hidden.empty());
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(Stats::Instance().GetParamInt("ad_impr_interstitial", 0), 0);
    EXPECT_EQ(interstitialCodes, std::vector<int>{AdErrorCode::DisplayFailed});
    EXPECT_EQ(rewardedCodes, std::vector<int>{AdErrorCode::DisplayFailed});
    // A failed display is not a failed load: no retry timer, the new request went out at once.
    EXPECT_FALSE(AdsMediation::_interstitialFailed);
    EXPECT_FALSE(AdsMediation::_rewardedFailed);
}

TEST_F(AdFlow, ImpressionCountersOutliveARestart) {
    UseNetwork();
    StartScene();
    Stats::Instance().adCounter(2);
    ASSERT_TRUE(Ads::ShowInterstitialAuto());
    RunUntilClosed();
    ASSERT_EQ(Stats::Instance().GetParamInt("ad_impr_banner", 0), 1);

    // A new process: the services start again over the same saved data.
    m_runner.reset();
    Stats::Reset();
    Ads::Reset();
    Preferences::Close();
    Preferences::Open(m_data.Path());
    UseNetwork();
    StartScene();
    Stats& stats = Stats::Instance();
    EXPECT_EQ(stats.GetParamInt("ad_impr_banner", 0), 2);
    EXPECT_EQ(Last("engine", "AdImpression").params.value("counter", 0), 2);
    EXPECT_EQ(stats.GetParamInt("ad_impr_interstitial", 0), 1);
    EXPECT_EQ(stats.adCounter(), 3);
    EXPECT_FALSE(stats.HasTempVar("last_show_interstitial_time"));
}

TEST_F(AdFlow, DebugBuildsRewardAtOnceWithoutAVideo) {
    Application::SetDebugBuild(true);
    AdNetworkSettings s = Quick();
    s.fillRate = 0;
    UseNetwork(s);
    StartScene();
    EXPECT_TRUE(Ads::HasRewardedVideo());
    std::vector<int> values;
    EXPECT_TRUE(Ads::ShowRewardedVideo([&values](int v) { values.push_back(v); }));
    EXPECT_EQ(values, std::vector<int>{0});
    EXPECT_FALSE(Net().IsFullscreenAdOpen());
}

TEST_F(AdFlow, NoVideoReadyKeepsNoCallback) {
    AdNetworkSettings s = Quick();
    s.fillRate = 0;
    UseNetwork(s);
    StartScene();
    EXPECT_FALSE(Ads::HasRewardedVideo());
    bool called = false;
    EXPECT_FALSE(Ads::ShowRewardedVideo([&called](int) { called = true; }));
    EXPECT_FALSE(called);
}

// A launch with no settings file: its first rewarded and interstitial loads fill, so the first
// crash of a new player can be continued.
TEST_F(AdFlow, TheDefaultNetworkFillsTheFirstLoads) {
    std::vector<int> failures;
    auto failed = [&](const std::string&, int code) { failures.push_back(code); };
    AdNetwork::Callbacks& e = AdNetwork::Current().Events();
    e.OnRewardedAdLoadFailedEvent.Add(failed);
    e.OnInterstitialLoadFailedEvent.Add(failed);
    StartScene();
    EXPECT_TRUE(Net().IsInitialized());
    EXPECT_TRUE(Ads::HasRewardedVideo());
    EXPECT_TRUE(Ads::HasInterstitial());
    EXPECT_EQ(failures, std::vector<int>{}) << "error codes of the failed loads";
}

} // namespace
