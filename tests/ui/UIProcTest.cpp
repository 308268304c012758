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
        const char* firstLine;
        float adsDelay;
    };
    const Launch launches[] = {{"first", "FIRST launch: True", 1.0f},
                               {"second", "FIRST launch: False", 0.1f}};
    for (const auto& l : launches) {
        SCOPED_TRACE(l.name);
        Start();
        Frame();
        EXPECT_TRUE(Has(l.firstLine)) << DebugText();
        EXPECT_TRUE(Has("DAY: 0"));
        EXPECT_FLOAT_EQ(Preferences::GetFloat("init_ads_delay", -1), 0.1f);
        RunFor(l.adsDelay - 0.05f);
        EXPECT_FALSE(Has("INIT ADS - Show BANNER = False"));
        RunFor(0.1f);
        EXPECT_TRUE(Has("INIT ADS - Show BANNER = False")) << "level 1 is below the banner level";
        m_runner.reset(); // the same player starts the game again
    }
}

TEST_F(UIStartUp, DebugTextStartsAFreshPageAfter35Lines) {
    Start();
    Frame();
    UIProc& ui = *UIProc::Instance();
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
