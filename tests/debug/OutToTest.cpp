/*
 * Drives the in-game debug console and the debug texts of the interface through a running scene,
 * by taps and by static calls. Text goes in through OutTo::Out or the developer lines of Log, is
 * kept per channel, and is compared with what the console shows for the selected channel. The
 * second test starts the scene with the debug flag off and expects no console at all.
 */
#include "ui/UiSceneFixture.h"

#include "debug/OutTo.h"
#include "engine/core/Log.h"
#include "ui/UIProc.h"

namespace {

using Console = UiScene;

// Labels come in child order, so they can be compared with the channel list directly. Each child
// must hold a Text.
std::vector<std::string> Labels(SceneObject& buttons) {
    std::vector<std::string> out;
    for (Transform* t : buttons.GetTransform().Children())
        out.push_back(t->GetSceneObject().GetComponentInChildren<Text>(true)->GetText());
    return out;
}

TEST_F(Console, ChannelsKeepTheirTextAndGetAButtonOnFirstUse) {
    Start();
    RunFor(0.3f);
    OutTo* console = OutTo::Instance();
    ASSERT_NE(console, nullptr) << "debug runs have the console";
    EXPECT_EQ(&console->GetSceneObject().GetTransform().Parent()->GetSceneObject(), GetScene().Find("UI"));
    const std::string root = "UI/OutTo";
    EXPECT_FALSE(Visible(root + "/Core"));
    Tap(root + "/Show");
    ASSERT_TRUE(Visible(root + "/Core"));

    const std::string logged = console->GetStr(0);
    EXPECT_NE(logged.find("FIRST launch: True\n"), std::string::npos)
        << "channel 0 shows the developer lines of Log";
    Log::WriteDeveloper("from the log");
    {
        LogCapture quiet;
        Log::Write("not a developer line");
    }
    EXPECT_EQ(console->m_text->GetText(), logged + "from the log\n") << "the selected channel shows at once";
    OutTo::Out("zero");
    EXPECT_EQ(console->m_text->GetText(), logged + "from the log\nzero\n");
    OutTo::Out(3, "a");
    EXPECT_EQ(console->GetStr(1), "");
    EXPECT_EQ(console->GetStr(2), "");
    EXPECT_EQ(console->GetStr(3), "a\n");
    EXPECT_EQ(console->GetStr(7), "") << "beyond the list";
    EXPECT_EQ(console->GetChannels(), (std::vector<int>{0, 3}));
    EXPECT_EQ(Labels(*console->m_buttons), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(console->m_text->GetText(), logged + "from the log\nzero\n")
        << "channel 3 is not shown until chosen";
    Frame();

    // Buttons follow the channel list {0, 3}, so index 1 is the button of channel 3.
    Tap(console->m_buttons->GetTransform().Children()[1]->GetSceneObject());
    EXPECT_EQ(console->m_text->GetText(), "a\n");
    EXPECT_EQ(console->m_currChannel, 3);
    OutTo::Clear();
    EXPECT_EQ(console->m_text->GetText(), "");
    OutTo::SelectChannel(3);
    EXPECT_EQ(console->m_text->GetText(), "a\n") << "clearing keeps the channel's text";
    OutTo::Out(-1, "refused");
    EXPECT_EQ(console->GetChannels().size(), 2u);

    Tap(root + "/Show");
    EXPECT_FALSE(Visible(root + "/Core"));
}

TEST_F(Console, ReleaseRunsHaveNoConsoleDebugTextOrDeveloperMenu) {
    // The flag is static and outlives the test, so the last line puts it back. The checks between
    // are EXPECTs, which do not return early and so cannot skip that line.
    Application::SetDebugBuild(false);
    Start();
    RunFor(0.3f);
    EXPECT_EQ(OutTo::Instance(), nullptr);
    EXPECT_EQ(GetScene().Find("UI/OutTo"), nullptr);
    OutTo::Out(2, "nobody listens"); // and nothing breaks
    EXPECT_FALSE(Visible("UI/DevMenu"));
    EXPECT_FALSE(Visible("UI/Debug"));
    EXPECT_EQ(TextOf("UI/Debug"), "") << "no debug line is kept while the text is hidden";
    Application::SetDebugBuild(true);
}

} // namespace
