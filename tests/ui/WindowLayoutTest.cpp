/*
 * Lays out the game's windows on a set of screen shapes and checks, in pixels, that what they show
 * can be seen and pressed. Each pass sets the screen, the insets and a simulated ad network before
 * it starts the scene, then lets the banner load, because the space left for a window depends on
 * all three. The first test walks through the windows one after another within a single run and
 * hands each to the shared checks. The second projects the car's meshes through the camera and
 * compares the result with the menu's buttons. Screen y grows downwards, so a smaller y is higher
 * up.
 */
#include "ui/UiSceneFixture.h"

#include "car/Hero.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/SafeAreaPanel.h"
#include "engine/ui/ScreenInsets.h"
#include "engine/ui/Selectable.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/BannerCover.h"
#include "ui/UIProc.h"
#include "ui/WndMainMenu.h"
#include "ui/WndShopMenu.h"

#include <algorithm>
#include <functional>
#include <sstream>

namespace {

/// A screen the game meets: its game area in pixels, its density and the edges the system covers.
struct Shape {
    const char* name;
    int width, height;
    float dpi;
    ScreenInsets::Edges insets;
};
// The pixel sizes are points times density, with 160 dpi for 1x: 390x844 at 3x gives 1170x2532 and
// 480 dpi. The two tablet rows are already cut to the game's column: 2360 * 9 / 16 = 1327.5 and
// 1640 * 9 / 16 = 922.5, cut to 1327 and 922.
const Shape kShapes[] = {
    {"desktop window 540x960", 540, 960, 160, {}},
    {"phone 390x844 at 3x with notch and home bar", 1170, 2532, 480, {141, 0, 102, 0}},
    {"phone 360x800 at 2x with a status bar", 720, 1600, 320, {48, 0, 32, 0}},
    {"phone 1080x2340 at 3x", 1080, 2340, 480, {96, 0, 72, 0}},
    // Wider than 9:16: the game takes a column of the full height.
    {"tablet 820x1180 at 2x", 1327, 2360, 320, {48, 0, 40, 0}},
    // The column of a landscape tablet: the full height, 9:16 of it across.
    {"landscape tablet column", 922, 1640, 320, {48, 0, 40, 0}},
};

// These limits are in layout units, of which 1080 span the screen's width, so Scale() must turn
// them into pixels before they meet a screen position. At 540 pixels across the scale is 0.5: 40
// units are 20 pixels and a 120 unit button is 60.
constexpr float kEdgeUnits = 40;    ///< clear of the screen's edges
constexpr float kButtonUnits = 120; ///< tall enough for a thumb
constexpr float kTextUnits = 28;    ///< readable

class WindowLayout : public UiScene {
protected:
    /// A fresh ad network whose banner loads at once and stays.
    static void BannerAtOnce() {
        // The banner is due after 0.1 + 0.1 = 0.2 s, well within the second the tests run before
        // they measure. With no timeouts and every request filled, chance cannot leave a shape
        // without its banner, and the refresh lies far beyond the length of a run.
        AdNetworkSettings s;
        s.initDelay = 0.1;
        s.loadLatency = 0.1;
        s.timeoutRate = 0;
        s.fillRate = 1;
        s.bannerRefresh = 1000;
        AdNetwork::SetCurrent(std::make_unique<SimulatedAdNetwork>(s));
    }
    void TearDown() override {
        // The scene goes first, also when a failed ASSERT has left a loop before its own reset.
        // Insets and screen size are static state that outlives the fixture, so without these
        // calls the next test would start on the last shape tried.
        m_runner.reset();
        ScreenInsets::Set({});
        UiScene::TearDown();
        Screen::Set(540, 960, 160);
    }

    float Scale() const { return static_cast<float>(Screen::Width()) / 1080.0f; } ///< pixels per unit

    /// The top of what covers the screen's bottom: the banner's cover and the banner itself.
    float CoverTop() {
        // Starts at the screen's bottom edge and moves up to the higher of the two covers. With
        // neither shown it returns the full height, which CheckWindow reports as a missing banner.
        float top = static_cast<float>(Screen::Height());
        BannerCover& cover = *UIProc::Instance()->m_bannerCover;
        if (cover.GetComponent<Image>()->Enabled()) {
            Vec2 p;
            // Anchor y runs upwards in a rect, so {0.5, 1} is the middle of its top edge, while
            // the pixel that comes back is counted from the screen's top.
            EXPECT_TRUE(UILayout::ScreenPoint(*cover.GetComponent<RectTransform>(), {0.5f, 1}, p));
            top = std::min(top, p.y);
        }
        const float* banner = Input::CoveredArea();
        if (banner[3] > 0) top = std::min(top, banner[1]);
        return top;
    }

    /// Every control of the window that is shown and interactable must take a press, lie inside
    /// the safe area above the banner, clear of the edges, and be tall enough.
    void CheckWindow(const std::string& root, const std::string& state) {
        SCOPED_TRACE(state);
        const ScreenInsets::Edges& in = ScreenInsets::Get();
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        const float edge = kEdgeUnits * Scale();
        // On each side the larger of the system's inset and the design margin counts, not their
        // sum. On the 1170 wide phone the margin is 40 * 1.083 = 43.3 pixels, so the top limit is
        // the inset of 141, while the sides, without an inset, keep 43.3.
        const float left = std::max(in.left, edge), right = w - std::max(in.right, edge);
        const float top = std::max(in.top, edge), bottom = std::min(h - in.bottom, h - edge);
        const float coverTop = CoverTop();
        EXPECT_LT(coverTop, h) << "a banner and its cover are up";
        const std::vector<EventSystem::Pressable> pressable = EventSystem::Current()->Pressables();
        int controls = 0;
        for (Selectable* s : Obj(root).GetComponentsInChildren<Selectable>()) {
            SceneObject& o = s->GetSceneObject();
            if (!o.ActiveInHierarchy() || !s->Enabled() || !s->IsInteractable()) continue;
            ++controls;
            // Matching by pointer ties the check to this very control. A control that is drawn but
            // absent from the list cannot be pressed, so the failure names what a ray at its
            // centre meets instead, and the size checks are skipped for want of a rectangle.
            auto it = std::find_if(pressable.begin(), pressable.end(),
                                   [&](const EventSystem::Pressable& p) { return p.control == s; });
            if (it == pressable.end()) {
                Vec2 c = CentreOf(o);
                Graphic* hit = UILayout::Raycast(GetScene(), c);
                ADD_FAILURE() << o.Name() << " is shown but a press on its centre (" << c.x << ", " << c.y
                              << ") reaches " << (hit ? hit->GetSceneObject().Name() : std::string("nothing"))
                              << (Input::IsGameInputBlocked() ? " (the game's input is blocked)" : "");
                continue;
            }
            std::ostringstream where;
            where << o.Name() << " at " << it->min.x << "," << it->min.y << " - " << it->max.x << ","
                  << it->max.y << " in " << left << "," << top << " - " << right << ","
                  << std::min(bottom, coverTop);
            // Half a pixel of slack on each limit absorbs rounding in the layout. The bottom is
            // tested twice, against the safe area and against the banner, so that a failure tells
            // which of the two was crossed.
            EXPECT_GE(it->min.x, left - 0.5f) << where.str();
            EXPECT_LE(it->max.x, right + 0.5f) << where.str();
            EXPECT_GE(it->min.y, top - 0.5f) << where.str();
            EXPECT_LE(it->max.y, bottom + 0.5f) << where.str();
            EXPECT_LE(it->max.y, coverTop + 0.5f) << where.str() << ": under the banner";
            EXPECT_GE(it->max.y - it->min.y, kButtonUnits * Scale() - 0.5f) << where.str() << ": too short";
        }
        // Without this a window that failed to open would pass, since the loop above would have
        // had nothing to check.
        EXPECT_GT(controls, 0) << root << " shows no control";
        for (Text* t : Obj(root).GetComponentsInChildren<Text>()) {
            if (!t->GetSceneObject().ActiveInHierarchy() || !t->Enabled() || t->GetText().empty()) continue;
            // In the layout's own units: a window scaled down to fit a short screen keeps its design.
            float size = t->FontSize();
            // Multiplies the font size by the vertical scale of the text itself and of each
            // ancestor below the UI root. The scale of a SafeAreaPanel is left out, as that is the
            // one that fits the window to the screen. A size of 40 under a parent scaled to 0.8
            // counts as 32 and passes; under 0.6 it counts as 24 and fails.
            for (Transform* p = &t->GetTransform(); p && &p->GetSceneObject() != &Obj("UI"); p = p->Parent())
                if (!p->GetSceneObject().GetComponent<SafeAreaPanel>()) size *= p->LocalScale().y;
            EXPECT_GE(size, kTextUnits - 0.01f)
                << t->GetSceneObject().Name() << " \"" << t->GetText() << "\"";
        }
    }

    /// The named parts of a window that are shown, each a block of its own, leave each other
    /// uncovered.
    void CheckApart(const std::string& root, std::initializer_list<const char*> parts) {
        struct Shown {
            const char* name;
            Vec2 min, max;
        };
        std::vector<Shown> shown;
        for (const char* part : parts) {
            SceneObject& o = Obj(root + "/" + part);
            if (!o.ActiveInHierarchy()) continue;
            Vec2 a, b;
            // Two opposite corners are enough for a rectangle. They are sorted with min and max
            // afterwards because the top left corner has the larger anchor y but the smaller
            // screen y.
            const RectTransform& r = *o.GetComponent<RectTransform>();
            ASSERT_TRUE(UILayout::ScreenPoint(r, {0, 1}, a) && UILayout::ScreenPoint(r, {1, 0}, b)) << part;
            shown.push_back({part, glm::min(a, b), glm::max(a, b)});
        }
        // Parts hidden in the current state are skipped above, so this keeps the comparison from
        // passing on an almost empty list.
        EXPECT_GT(shown.size(), 2u) << root << " shows its parts";
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Shown &a = shown[i], &b = shown[j];
                // Two blocks are apart when one ends before the other begins on at least one axis.
                // Blocks ending at 200 and starting at 199.6 still count as apart, as the overlap
                // of 0.4 is within the half pixel allowed.
                const bool apart = a.max.x <= b.min.x + 0.5f || b.max.x <= a.min.x + 0.5f ||
                                   a.max.y <= b.min.y + 0.5f || b.max.y <= a.min.y + 0.5f;
                EXPECT_TRUE(apart) << a.name << " (" << a.min.y << " - " << a.max.y << ") and " << b.name
                                   << " (" << b.min.y << " - " << b.max.y << ") overlap";
            }
        }
    }

    /// What the in-level display shows lies inside the safe area too.
    void CheckDisplay() {
        const ScreenInsets::Edges& in = ScreenInsets::Get();
        const float edge = kEdgeUnits * Scale();
        for (const char* path :
             {"UI/GameUI/ProgressBar/LevelCurrent", "UI/GameUI/ProgressBar/LevelNext", "UI/GameUI/Score"}) {
            Vec2 p;
            // Only the top edge matters here, as the display sits at the top of the screen. At 540
            // pixels without insets it must start at 19.5 or lower.
            ASSERT_TRUE(UILayout::ScreenPoint(*Obj(path).GetComponent<RectTransform>(), {0.5f, 1}, p));
            EXPECT_GE(p.y, std::max(in.top, edge) - 0.5f) << path << " under the notch";
        }
    }
};

TEST_F(WindowLayout, EveryWindowsButtonsAreInsideTheSafeAreaAboveTheBannerOnEveryShape) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        // All of this comes before Start(), so the scene's first layout already sees the shape,
        // the player's progress and the new ad network.
        Screen::Set(shape.width, shape.height, shape.dpi);
        ScreenInsets::Set(shape.insets);
        Stats::Reset();
        Stats::Instance().level(5);    // the win window's social button shows from level 5
        Stats::Instance().restarts(3); // the level's skip button
        Ads::Reset();
        BannerAtOnce();
        Start();
        RunFor(1.0f);
        UIProc& ui = *UIProc::Instance();
        ASSERT_TRUE(UIProc::Instance()->m_bannerCover->GetComponent<Image>()->Enabled())
            << "the banner loaded";

        CheckWindow("UI/MainMenu", "main menu");
        ui.m_mainMenu->onClickSettings();
        Frame();
        CheckWindow("UI/MainMenu", "main menu with its settings");
        ui.m_mainMenu->onClickSettings();
        ui.ShowMainMenu(false);
        Frame();
        CheckWindow("UI/GameUI", "the level's display with the skip button");
        CheckDisplay();

        struct Step {
            const char* state;
            const char* root;
            std::function<void()> open;
            float settle; ///< seconds for pop-ins and delayed buttons
            bool close;   ///< hidden again after the check; else the next step goes on in it
        };
        // The steps share one scene and their order matters. A step that does not close leaves its
        // window up for the next: the continue offer is checked 2 s after opening, then the empty
        // step lets 5 s more pass, by which time the offer has run out and the window shows its
        // other buttons. In the same way the video offer needs the win window of the step before
        // it.
        const Step steps[] = {
            {"shop", "UI/Shop", [&] { ui.m_wndShop->Show(true); }, 0.5f, true},
            {"game over with the continue offer", "UI/GameOver", [&] { ui.ShowGameOver(true, 10); }, 2.0f,
             false},
            {"game over after the offer", "UI/GameOver", [] {}, 5.0f, true},
            {"win: collect", "UI/GameWin", [&] { ui.ShowWin(6, 40); }, 1.0f, false},
            {"win: the video offer", "UI/GameWin",
             [&] { Obj("UI/GameWin/Collect").GetComponent<Button>()->Press(); }, 3.0f, true},
            {"rate us", "UI/RateUS", [&] { ui.ShowRateUS(true); }, 0.5f, true},
            {"message", "UI/Message", [&] { ui.ShowMessage("Progress cannot be saved"); }, 0.5f, true},
        };
        for (const Step& step : steps) {
            step.open();
            RunFor(step.settle);
            // The offer's end is an interstitial's chance: its viewer closes it after a while.
            for (int i = 0; i < 20 && AdNetwork::Current().IsFullscreenAdOpen(); ++i)
                RunFor(1.0f);
            CheckWindow(step.root, step.state);
            // The std::string makes this compare characters; two plain pointers would compare
            // addresses. The list names the parts of both win states, and CheckApart passes over
            // those not shown.
            if (std::string(step.root) == "UI/GameWin")
                CheckApart(step.root, {"Complete", "Reward", "CarArea", "CarCoins", "CarUnlocked", "Collect",
                                       "CoinsX2", "CarUnlock", "NoThanks", "Next"});
            if (step.close) Obj(step.root).SetActive(false);
        }
        m_runner.reset();
    }
}

// The menu waits over the first stage with the player's car in view: its buttons leave the car
// (as the camera shows it) uncovered on every shape.
TEST_F(WindowLayout, TheMenusButtonsLeaveThePlayersCarInSightOnEveryShape) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        Screen::Set(shape.width, shape.height, shape.dpi);
        ScreenInsets::Set(shape.insets);
        Ads::Reset();
        BannerAtOnce();
        Start();
        RunFor(1.0f);
        const Camera& camera = *Camera::Main(GetScene());
        Hero* hero = Game::Instance()->m_levelController->CurrentPart()->m_hero.Get();
        ASSERT_NE(hero, nullptr);
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        // Starts inside out, so that the first projected corner sets both ends of the box.
        Vec2 lo(INFINITY), hi(-INFINITY);
        for (MeshRenderer* r : hero->GetSceneObject().GetComponentsInChildren<MeshRenderer>()) {
            if (!r->GetSceneObject().ActiveInHierarchy() || !r->Enabled()) continue;
            const Mesh& mesh = r->GetMesh();
            const Vec3 a = mesh.BoundsMin(), b = mesh.BoundsMax();
            for (int corner = 0; corner < 8; ++corner) {
                // The three bits of the counter pick the low or high bound for x, y and z: corner
                // 5 is high x, low y, high z. All eight are needed, because after rotation and
                // perspective any of them may be the outermost on the screen.
                const Vec3 local(corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z);
                const Vec4 world = r->GetTransform().LocalToWorld() * Vec4(local, 1);
                const Vec3 p = camera.WorldToScreenPoint(Vec3(world), w, h);
                lo = glm::min(lo, Vec2(p.x, p.y));
                hi = glm::max(hi, Vec2(p.x, p.y));
            }
        }
        // If no mesh was visible, lo is still plus infinity and hi minus infinity, and the test
        // stops here instead of finding every button clear of an empty box.
        ASSERT_LT(lo.x, hi.x) << "the car is drawn";
        EXPECT_GT(0.5f * (lo.y + hi.y), 0.5f * h) << "the car waits in the lower half";
        int buttons = 0;
        for (const EventSystem::Pressable& p : EventSystem::Current()->Pressables()) {
            const std::string& name = p.control->GetSceneObject().Name();
            if (name != "Play" && name != "Shop") continue;
            ++buttons;
            // The car is taken as the rectangle around its projected corners, which is at least as
            // large as its outline, so a button that clears the rectangle clears the car as well.
            const bool apart = p.max.x <= lo.x || p.min.x >= hi.x || p.max.y <= lo.y || p.min.y >= hi.y;
            EXPECT_TRUE(apart) << name << " at " << p.min.x << "," << p.min.y << " - " << p.max.x << ","
                               << p.max.y << " covers the car at " << lo.x << "," << lo.y << " - " << hi.x
                               << "," << hi.y;
        }
        // The loop looks only at controls that can be pressed, so a renamed, hidden or blocked
        // button would drop out unnoticed without this count.
        EXPECT_EQ(buttons, 2) << "PLAY and SHOP take presses";
        m_runner.reset();
    }
}

} // namespace
