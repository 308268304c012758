/*
 * Runs the game scene and checks how UIProc times its second advertising start, pages the
 * on-screen debug text and closes its message window from the keyboard. Each test calls Start and
 * lets frames pass before it reads UIProc::Instance(). Stored preferences outlive a reset of the
 * runner, so one test can play two launches in a row.
 */
#include "game/GameSceneFixture.h"

#include "engine/core/Log.h"
#include "ui/UIProc.h"

namespace {

class UIStartUp : public GameScene {
protected:
    const std::string& DebugText() { return UIProc::Instance()->m_txtDebug->GetText(); }
    bool Has(const std::string& line) { return DebugText().find(line + "\n") != std::string::npos; }
};

TEST_F(UIStartUp, FirstLaunchWaitsLongerForAdverts) {
    struct Launch {
        const char* name;
        bool keyBefore;
        float adsDelay;
    };
    const Launch launches[] = {{"first", false, 1.0f}, {"second", true, 0.1f}};
    for (const auto& l : launches) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(Preferences::HasKey("init_ads_delay"), l.keyBefore);
        Start();
        Frame();
        UIProc& ui = *UIProc::Instance();
        // The fallback of -1 makes a missing key fail here.
        EXPECT_FLOAT_EQ(Preferences::GetFloat("init_ads_delay", -1), 0.1f) << "every later launch waits less";
        // Looks 0.05 s either side of the delay: about 0.95 s and 1.05 s on the first launch, 0.05
        // s and 0.15 s on the second.
        RunFor(l.adsDelay - 0.05f);
        EXPECT_TRUE(ui.IsInvoking("InitADS")) << "the second advertising start is still to come";
        RunFor(0.1f);
        EXPECT_FALSE(ui.IsInvoking("InitADS"));
        m_runner.reset(); // the same player starts the game again
    }
}

TEST_F(UIStartUp, DebugTextStartsAFreshPageAfter35Lines) {
    Start();
    Frame();
    UIProc& ui = *UIProc::Instance();
    // Counts on from whatever start-up already logged, so each number matches the line's place on
    // the page.
    while (ui.m_txtDebugLines < 35)
        Log::WriteDeveloper("line " + std::to_string(ui.m_txtDebugLines + 1));
    EXPECT_TRUE(Has("line 35"));
    Log::WriteDeveloper("line 36");
    EXPECT_EQ(DebugText(), "line 36\n");
    EXPECT_EQ(ui.m_txtDebugLines, 1);
    {
        LogCapture quiet;
        Log::Write("an error, for stderr");
    }
    EXPECT_EQ(DebugText(), "line 36\n") << "only developer lines are shown";
    ui.m_txtDebug->GetSceneObject().SetActive(false);
    Log::WriteDeveloper("dropped");
    EXPECT_EQ(DebugText(), "line 36\n") << "lines written while the text is hidden are dropped";
}

} // namespace

namespace {

TEST_F(UIStartUp, MessageWindowShowsItsTextUntilOk) {
    Start();
    RunFor(0.3f);
    UIProc::Instance()->ShowMessage("No video is ready");
    SceneObject* msg = GetScene().Find("UI/Message");
    ASSERT_TRUE(msg && msg->ActiveSelf());
    EXPECT_EQ(GetScene().Find("UI/Message/Panel/Text")->GetComponent<Text>()->GetText(), "No video is ready");
    Input::FeedKey(KeyCode::Return);
    Frame();
    EXPECT_FALSE(msg->ActiveSelf()) << "Enter is OK";
}

} // namespace
