#include "ui/UiSceneFixture.h"

#include "game/Game.h"
#include "game/LevelController.h"
#include "ui/UIProc.h"
#include "ui/wndGameWin.h"

namespace {

using DeveloperMenu = UiScene;

TEST_F(DeveloperMenu, LevelButtonsMoveTheStoredLevelAndWipeStartsAfresh) {
    Stats::Instance().coins(70);
    Stats::Instance().level(2);
    Start();
    RunFor(0.5f);
    ASSERT_TRUE(Visible("UI/DevMenu"));
    EXPECT_FALSE(Visible("UI/DevMenu/Panel"));
    Tap("UI/DevMenu/Open");
    ASSERT_TRUE(Visible("UI/DevMenu/Panel"));

    struct Step {
        const char* button;
        int level;
        int stages; ///< of the level then loaded
    };
    const Step steps[] = {{"NextLevel", 3, 4}, {"PrevLevel", 2, 3}, {"PrevLevel", 1, 1}, {"PrevLevel", 1, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.level));
        Tap(std::string("UI/DevMenu/Panel/") + s.button);
        RunFor(0.2f);
        EXPECT_EQ(Stats::Instance().level(), s.level);
        EXPECT_EQ(Game::Instance()->m_levelController->GetLevelParts(), s.stages);
        EXPECT_EQ(TextOf("UI/GameUI/ProgressBar/LevelCurrent/Number"), std::to_string(s.level));
        EXPECT_TRUE(Visible("UI/MainMenu"));
    }
    UIProc::Instance()->m_wndGameWin->Show(true);
    Tap("UI/DevMenu/Panel/NextLevel");
    EXPECT_FALSE(Visible("UI/GameWin")) << "next level closes the win window";

    Tap("UI/DevMenu/Panel/ClearSave");
    RunFor(0.3f);
    EXPECT_EQ(Stats::Instance().coins(), 0);
    EXPECT_EQ(Stats::Instance().level(), 1);
    EXPECT_NE(UIProc::Instance()->m_txtDebug->GetText().find("FIRST launch: True"), std::string::npos)
        << "the reloaded scene starts as a first launch";
    Tap("UI/DevMenu/Open");
    Tap("UI/DevMenu/Open");
    EXPECT_FALSE(Visible("UI/DevMenu/Panel")) << "the open button toggles";
}

} // namespace
