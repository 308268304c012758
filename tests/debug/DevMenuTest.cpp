/*
 * Taps the developer menu by object path and checks what follows in the stored progress, the
 * loaded level and the visible windows. The fixture's Start builds the scene from the values in
 * Stats, so these are set first, and frames have to run after a tap before a reloaded level or
 * scene can be read. The second test opens the windows one after another and casts rays at their
 * buttons to find out what lies on top.
 */
#include "ui/UiSceneFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "ui/UIProc.h"
#include "ui/WndShopMenu.h"
#include "ui/wndGameWin.h"

#include <algorithm>

namespace {

using DeveloperMenu = UiScene;

TEST_F(DeveloperMenu, LevelButtonsMoveTheStoredLevelAndWipeStartsAfresh) {
    // Both values are set before Start and differ from a fresh save, so the later wipe to 0 coins
    // and level 1 shows.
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
    // From level 2 the presses lead to 3, 2, 1 and 1 again: level 1 is the floor.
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
    // The panel is hidden again after the reload, so the first tap opens it and the second closes
    // it.
    Tap("UI/DevMenu/Open");
    Tap("UI/DevMenu/Open");
    EXPECT_FALSE(Visible("UI/DevMenu/Panel")) << "the open button toggles";
}

// In every window a player meets, on a 16:9 and a tall screen, no part of a shown button is
// under the debug row (the panel's open button, the console's buttons): a tap anywhere on it
// reaches the window, not a developer tool drawn over it.
TEST_F(DeveloperMenu, TheDebugRowTakesNoTapMeantForAWindowsButton) {
    // A destructor puts the screen back even when an ASSERT leaves the test early; the size would
    // otherwise carry over to later tests.
    struct ScreenGuard {
        ~ScreenGuard() { Screen::Set(540, 960, 160); }
    } guard;
    const std::pair<int, int> screens[] = {{540, 960}, {1080, 2340}};
    for (auto [w, h] : screens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screen::Set(w, h, 160);
        Stats::Instance().level(2);
        Stats::Instance().coins(500);  // the shop's buy and the win window's unlock show too
        Stats::Instance().restarts(3); // and the level's skip button
        Start();
        RunFor(0.5f);
        UIProc& ui = *UIProc::Instance();
        ui.DebugOut("a line"); // the console's channel button
        // Looked up anew for each screen, because the objects belong to the scene that Start has
        // just built.
        SceneObject* tools[] = {&Obj("UI/DevMenu"), &Obj("UI/OutTo")};
        // Climbs the parents, as a ray may hit a graphic deep inside a tool and not its root.
        auto isTool = [&](SceneObject& o) {
            for (Transform* t = &o.GetTransform(); t; t = t->Parent())
                if (std::find(std::begin(tools), std::end(tools), &t->GetSceneObject()) != std::end(tools))
                    return true;
            return false;
        };

        struct Window {
            const char* name;
            std::function<void()> show;
            const char* root; ///< hidden again after the check
        };
        // The main menu is checked first and then hidden, which leaves the level's own buttons to
        // the second row; neither needs a call to show it.
        const Window windows[] = {
            {"main menu", [] {}, "UI/MainMenu"},
            {"level", [] {}, nullptr},
            {"shop", [&] { ui.m_wndShop->Show(true); }, "UI/Shop"},
            {"game over", [&] { ui.ShowGameOver(true, 10); }, "UI/GameOver"},
            {"win", [&] { ui.ShowWin(2, 40); }, "UI/GameWin"},
            {"rate us", [&] { ui.ShowRateUS(true); }, "UI/RateUS"},
            {"message", [&] { ui.ShowMessage("hello"); }, "UI/Message"},
        };
        for (const Window& window : windows) {
            SCOPED_TRACE(window.name);
            window.show();
            RunFor(3.0f); // past the windows' pop-in and delayed buttons
            int checked = 0;
            for (Button* b : Obj("UI").GetComponentsInChildren<Button>()) {
                SceneObject& button = b->GetSceneObject();
                if (isTool(button)) continue;
                ++checked;
                const RectTransform& r = *button.GetComponent<RectTransform>();
                // 25 points per button, kept 5 percent of its size inside the edges.
                for (float u : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
                    for (float v : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
                        Vec2 p;
                        ASSERT_TRUE(UILayout::ScreenPoint(r, Vec2(u, v), p));
                        Graphic* hit = UILayout::Raycast(GetScene(), p);
                        // A miss or a hit on some other window's graphic passes. The message reads
                        // hit without a check, which works because it is put together only on
                        // failure, when hit is set.
                        EXPECT_FALSE(hit && isTool(hit->GetSceneObject()))
                            << hit->GetSceneObject().Name() << " lies over " << button.Name() << " at " << p.x
                            << ", " << p.y;
                    }
                }
            }
            EXPECT_GT(checked, 0) << "the window shows buttons";
            if (window.root) Obj(window.root).SetActive(false);
        }
        // The runner goes before the next screen's Start. ui and tools refer into its scene, so
        // nothing may use them after this point.
        m_runner.reset();
    }
}

} // namespace
