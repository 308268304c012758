#include "ui/UiSceneFixture.h"

#include "engine/core/MainThread.h"
#include "engine/services/AdOverlay.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/SimulatedAdNetwork.h"

#include <chrono>
#include <thread>

namespace {

class AdSession : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        Application::SetDebugBuild(false);
    }
    // Remote settings are shut down before the queue is drained, so work they have already posted
    // runs here and not in the next test. The debug flag is shared by the process and is put back
    // last.
    void TearDown() override {
        UiScene::TearDown();
        RemoteSettings::Shutdown();
        MainThread::Drain();
        Application::SetDebugBuild(true);
    }
    // The cast is unchecked, so this may be called only while a SimulatedAdNetwork is the current
    // network.
    SimulatedAdNetwork& Net() { return static_cast<SimulatedAdNetwork&>(AdNetwork::Current()); }
};

// A win, the next level, and the interstitial of that opportunity, all through the pointer: the
// advert takes every tap until its close button closes it.
TEST_F(AdSession, AnInterstitialAfterAWinTakesTheTapsUntilClosed) {
    m_data.Write("remote.json", R"({"ad_interstitial_show_at_level": 0})");
    RemoteSettings::Start((m_data.Path() / "remote.json").string());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!RemoteSettings::HasKey("ad_interstitial_show_at_level") &&
           std::chrono::steady_clock::now() < deadline) {
        MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    AdNetworkSettings s;
    s.initDelay = 0.3;
    s.loadLatency = 0.3;
    s.fillRate = 1;
    s.timeoutRate = 0;
    AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(s));
    Start();
    RunFor(2.0f);
    Tap("UI/MainMenu/Play");
    Input::FeedPointer(PointerAction::Down, 270, 560);
    RunFor(0.3f);
    Input::FeedPointer(PointerAction::Up, 270, 560);
    RunFor(3.0f);
    ASSERT_TRUE(Visible("UI/GameWin"));

    RunFor(0.5f);
    Tap("UI/GameWin/Collect");
    RunFor(2.5f);
    Tap("UI/GameWin/NoThanks"); // on to the next level without the double-coins video
    ASSERT_TRUE(Net().IsFullscreenAdOpen());
    RunFor(0.2f);
    EXPECT_TRUE(SoundsMan::IsMuted());
    ASSERT_TRUE(Visible("UI/MainMenu"));
    Tap("UI/MainMenu/Play");
    EXPECT_TRUE(Visible("UI/MainMenu")) << "the tap went to the advert";

    AdOverlay::Rect close = AdOverlay::CloseButton(Screen::Width(), Screen::Height());
    const Vec2 x(close.x + 0.5f * close.w, close.y + 0.5f * close.h);
    Input::FeedPointer(PointerAction::Down, x.x, x.y);
    Frame();
    Input::FeedPointer(PointerAction::Up, x.x, x.y);
    Frame();
    EXPECT_TRUE(Net().IsFullscreenAdOpen()) << "no close button in the first seconds";
    RunFor(static_cast<float>(s.interstitialSeconds));
    Input::FeedPointer(PointerAction::Down, x.x, x.y);
    Frame();
    Input::FeedPointer(PointerAction::Up, x.x, x.y);
    Frame();
    EXPECT_FALSE(Net().IsFullscreenAdOpen());
    EXPECT_FALSE(SoundsMan::IsMuted());
    EXPECT_TRUE(Visible("UI/MainMenu")) << "closing the advert pressed nothing under it";
    EXPECT_EQ(Last("engine", "AdImpression").params.value("ad_type", ""), "interstitial");

    Tap("UI/MainMenu/Play");
    EXPECT_FALSE(Visible("UI/MainMenu")) << "taps are the game's again";
}

} // namespace
