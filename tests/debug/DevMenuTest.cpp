/*
 * Exercises the developer menu in the full UI scene: its buttons change the stored level and wipe
 * the save, and its tools must not cover what a player taps or reads. Start builds the scene from
 * the values in Stats, so these are set before it. The two layout tests build a new scene for each
 * screen shape and drop the runner at the end of the round. Screen size and insets are global, so
 * guard objects put them back when a test ends.
 */
#include "ui/UiSceneFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenInsets.h"
#include "engine/ui/UILayout.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"
#include "ui/WndShopMenu.h"

#include <algorithm>

namespace {

using DeveloperMenu = UiScene;

TEST_F(DeveloperMenu, LevelButtonsMoveTheStoredLevelAndWipeStartsAfresh) {
    // A coin count other than 0 and a level other than 1 let the wipe be seen at the end.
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
    // The last step presses PrevLevel on level 1, where the level must stay at 1. The stage count
    // shows that the level was really loaded and not just its number changed.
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
    // Opened directly, without winning, to see whether the next tap closes it.
    UIProc::Instance()->m_wndGameWin->Show(true);
    Tap("UI/DevMenu/Panel/NextLevel");
    EXPECT_FALSE(Visible("UI/GameWin")) << "next level closes the win window";

    Tap("UI/DevMenu/Panel/ClearSave");
    RunFor(0.3f);
    EXPECT_EQ(Stats::Instance().coins(), 0);
    EXPECT_EQ(Stats::Instance().level(), 1);
    // The instance is fetched again, because the wipe reloads the scene and an earlier pointer
    // would belong to the old one.
    EXPECT_NE(UIProc::Instance()->m_txtDebug->GetText().find("FIRST launch: True"), std::string::npos)
        << "the reloaded scene starts as a first launch";
    Tap("UI/DevMenu/Open");
    // The reloaded panel starts closed, so the first tap opens it and the second closes it.
    Tap("UI/DevMenu/Open");
    EXPECT_FALSE(Visible("UI/DevMenu/Panel")) << "the open button toggles";
}

// In every window a player meets, on a 16:9 and a tall screen, no part of a shown button is
// under the debug row (the panel's open button, the console's buttons): a tap anywhere on it
// reaches the window, not a developer tool drawn over it.
TEST_F(DeveloperMenu, TheDebugRowTakesNoTapMeantForAWindowsButton) {
    // A failed ASSERT returns from the middle of the test; the destructor still restores the
    // default screen for the tests that follow.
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
        // Looked up after each Start, since the objects belong to that round's scene.
        SceneObject* tools[] = {&Obj("UI/DevMenu"), &Obj("UI/OutTo")};
        // A raycast can hit a label or image deep inside a tool, so the parents are searched up to
        // the root.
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
        // The order matters: hiding the main menu after its check leaves the level in view, and
        // that row opens nothing and has no window to hide.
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
                // A grid of 25 points per button, from 5 to 95 percent of each side. The very
                // edges are left out, where rounding could decide the hit.
                for (float u : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
                    for (float v : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
                        Vec2 p;
                        ASSERT_TRUE(UILayout::ScreenPoint(r, Vec2(u, v), p));
                        Graphic* hit = UILayout::Raycast(GetScene(), p);
                        // Hitting nothing or another graphic passes; only a tool on top fails. The
                        // message is built only on failure, when hit cannot be null.
                        EXPECT_FALSE(hit && isTool(hit->GetSceneObject()))
                            << hit->GetSceneObject().Name() << " lies over " << button.Name() << " at " << p.x
                            << ", " << p.y;
                    }
                }
            }
            // Without this a window whose buttons were not found would pass with nothing checked.
            EXPECT_GT(checked, 0) << "the window shows buttons";
            if (window.root) Obj(window.root).SetActive(false);
        }
        // Ends this round's scene, so that the next Start lays out the UI for the new screen size.
        m_runner.reset();
    }
}

// Under a notch the level's display moves down with the safe area; the debug row moves with it
// and keeps clear of the progress bar and the score.
TEST_F(DeveloperMenu, TheDebugRowKeepsClearOfTheLevelsDisplayUnderTopInsets) {
    // Both settings outlive the scene, so both are reset, even if an ASSERT ends the test early.
    struct Guard {
        ~Guard() {
            ScreenInsets::Set({});
            Screen::Set(540, 960, 160);
        }
    } guard;
    struct Shape {
        const char* name;
        int width, height;
        ScreenInsets::Edges insets;
    };
    const Shape shapes[] = {
        {"540x960", 540, 960, {}},
        {"540x960 with the desktop's --safe-area 47,0,34,0", 540, 960, {47, 0, 34, 0}},
        {"1170x2532 with a notch", 1170, 2532, {141, 0, 102, 0}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Screen::Set(shape.width, shape.height, 160);
        ScreenInsets::Set(shape.insets);
        Start();
        UIProc& ui = *UIProc::Instance();
        ui.DebugOut("a line"); // the console's channel button
        ui.ShowMainMenu(false);
        RunFor(0.5f);
        // Maps two opposite corners to the screen and sorts them by axis, so the result holds
        // whichever way the vertical axis runs. It returns false if a corner has no screen point.
        auto rectOf = [](SceneObject& o, Vec2& min, Vec2& max) {
            Vec2 a, b;
            const RectTransform& r = *o.GetComponent<RectTransform>();
            if (!UILayout::ScreenPoint(r, {0, 1}, a) || !UILayout::ScreenPoint(r, {1, 0}, b)) return false;
            min = glm::min(a, b);
            max = glm::max(a, b);
            return true;
        };
        int tools = 0;
        for (const char* root : {"UI/DevMenu", "UI/OutTo"}) {
            for (Button* b : Obj(root).GetComponentsInChildren<Button>()) {
                SceneObject& tool = b->GetSceneObject();
                // The panel is closed, and buttons that are not shown cannot cover anything.
                if (!tool.ActiveInHierarchy()) continue;
                ++tools;
                Vec2 lo, hi;
                ASSERT_TRUE(rectOf(tool, lo, hi));
                // Screen y grows downwards, so a tool clear of the notch has its top edge at or
                // below the inset, give or take half a pixel.
                EXPECT_GE(lo.y, shape.insets.top - 0.5f) << tool.Name() << " under the notch";
                for (const char* part : {"UI/GameUI/ProgressBar", "UI/GameUI/Score"}) {
                    Vec2 plo, phi;
                    ASSERT_TRUE(rectOf(Obj(part), plo, phi));
                    // Two rectangles are apart if they are separated on at least one axis. Half a
                    // pixel of overlap is allowed: a tool ending at x = 100 is still clear of a
                    // part starting at 99.7.
                    const bool apart = hi.x <= plo.x + 0.5f || phi.x <= lo.x + 0.5f || hi.y <= plo.y + 0.5f ||
                                       phi.y <= lo.y + 0.5f;
                    EXPECT_TRUE(apart) << tool.Name() << " at " << lo.x << "," << lo.y << " - " << hi.x << ","
                                       << hi.y << " covers " << part << " at " << plo.x << "," << plo.y
                                       << " - " << phi.x << "," << phi.y;
                }
            }
        }
        // Also keeps the test from passing when no tool was found to measure.
        EXPECT_GE(tools, 3) << "DEV, LOG and a channel button are shown";
        m_runner.reset();
    }
}

} // namespace
