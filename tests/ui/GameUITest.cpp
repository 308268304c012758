#include "ui/UiSceneFixture.h"

#include "actors/Target.h"
#include "car/CameraController.h"
#include "effects/EffectProc.h"
#include "engine/platform/RemoteSettings.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "game/AssetCointainer.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/GameUI.h"
#include "ui/UIProc.h"
#include "ui/UiCheckPoint.h"

namespace {

using InLevelDisplay = UiScene;

std::string StateOf(SceneObject& marker) {
    UiCheckPoint& c = *marker.GetComponent<UiCheckPoint>();
    if (c.imgComlete->ActiveSelf()) return c.imgInProgress->ActiveSelf() ? "both" : "complete";
    return c.imgInProgress->ActiveSelf() ? "progress" : "empty";
}

TEST_F(InLevelDisplay, ProgressBarHasOneMarkerPerStageCentredOnTheBar) {
    struct Case {
        const char* name;
        int level;
        std::vector<float> xs;
    };
    const Case cases[] = {
        {"level 1, one stage", 1, {0}},
        {"level 3, four stages", 3, {-99, -33, 33, 99}},
        {"level 30, eight stages", 30, {-115.5f, -82.5f, -49.5f, -16.5f, 16.5f, 49.5f, 82.5f, 115.5f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stats::Instance().level(c.level);
        Start();
        Frame();
        GameUI& ui = *GameUI::Instance();
        ASSERT_EQ(ui.m_LevelCheckPoint.size(), c.xs.size());
        const float y = ui.m_levelSignCurrent->GetTransform().LocalPosition().y;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            const Vec3 p = ui.m_LevelCheckPoint[i]->GetTransform().LocalPosition();
            EXPECT_NEAR(p.x, c.xs[i], 1e-3f) << "marker " << i;
            EXPECT_FLOAT_EQ(p.y, y);
            EXPECT_TRUE(ui.m_LevelCheckPoint[i]->ActiveInHierarchy());
        }
        EXPECT_FALSE(ui.m_checkPoint->ActiveSelf()) << "the template is hidden";
        EXPECT_EQ(ui.m_txtCurrentLevel->GetText(), std::to_string(c.level));
        EXPECT_EQ(ui.m_txtNextLevel->GetText(), std::to_string(c.level + 1));
        EXPECT_FLOAT_EQ(ui.m_levelSignCurrent->GetTransform().LocalPosition().x, -200);
        EXPECT_FLOAT_EQ(ui.m_levelSignNext->GetTransform().LocalPosition().x, 200);
        EXPECT_EQ(StateOf(*ui.m_LevelCheckPoint[0]), "progress");

        // However many stages, neighbours keep a gap and the outer ones stay clear of the signs.
        auto width = [](const Ref<SceneObject>& o) { return o->GetComponent<RectTransform>()->Size().x; };
        const float side = width(ui.m_LevelCheckPoint[0]);
        EXPECT_FLOAT_EQ(side, std::min(width(ui.m_checkPoint), 264.0f / c.xs.size() - GameUI::kMarkerGap));
        if (c.xs.size() > 1) {
            EXPECT_LE(side + GameUI::kMarkerGap, c.xs[1] - c.xs[0] + 1e-3f);
        }
        EXPECT_LT(c.xs.back() + side / 2, 200 - width(ui.m_levelSignNext) / 2);
        m_runner.reset();
    }
}

TEST_F(InLevelDisplay, StageReportsMarkTheMarkersAndAFreshStartRebuildsTheBar) {
    Stats::Instance().level(3);
    Start();
    Frame();
    GameUI& ui = *GameUI::Instance();
    auto states = [&] {
        std::vector<std::string> out;
        for (auto& m : ui.m_LevelCheckPoint)
            out.push_back(StateOf(*m));
        return out;
    };
    using S = std::vector<std::string>;
    UIProc::Instance()->NextPart(2);
    EXPECT_EQ(states(), (S{"complete", "complete", "progress", "empty"}));
    UIProc::Instance()->NextPart(4);
    EXPECT_EQ(states(), (S{"complete", "complete", "complete", "complete"}));
    SceneObject* old = ui.m_LevelCheckPoint[0].Get();
    UIProc::Instance()->NextPart(0);
    Frame();
    EXPECT_EQ(states(), (S{"progress", "empty", "empty", "empty"}));
    EXPECT_NE(ui.m_LevelCheckPoint[0].Get(), old);
    EXPECT_EQ(ui.m_progressBarRoot->GetTransform().ChildCount(), 4u + 4u)
        << "bar, template, two signs and four markers";
}

// The restart button of the game-over window, pressed as a player would, three times.
TEST_F(InLevelDisplay, SkipButtonShowsFromTheThirdRestartOnAndWigglesOneAtATime) {
    Start();
    RunFor(0.5f);
    EXPECT_FALSE(Visible("UI/GameUI/Skip"));
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        UIProc::Instance()->ShowGameOver(false, 0);
        RunFor(0.2f);
        Tap("UI/GameOver/Restart");
        EXPECT_FALSE(Visible("UI/GameOver"));
        EXPECT_EQ(Stats::Instance().restarts(), restart);
        EXPECT_EQ(Visible("UI/GameUI/Skip"), restart >= 3);
        EXPECT_EQ(TextOf("UI/GameUI/Score/Value"), "0");
    }
    GameUI& ui = *GameUI::Instance();
    EffectProc& proc = *ui.m_btnSkip->GetComponent<EffectProc>();
    for (int tick = 0; tick < 40 && !proc.HasEffects(); ++tick)
        ui.SkipBtnAnim(); // four ticks in five wiggle
    ASSERT_TRUE(proc.HasEffects());
    EXPECT_NEAR(proc.TotalTimeToEnd(), 0.35f, 1e-4f);
    for (int tick = 0; tick < 10; ++tick)
        ui.SkipBtnAnim();
    EXPECT_NEAR(proc.TotalTimeToEnd(), 0.35f, 1e-4f) << "a wiggle still playing gets nothing more";

    UIProc::Instance()->ShowGameOver(true, 0);
    EXPECT_FALSE(Visible("UI/GameUI/Skip")) << "the game-over window hides it";
}

// The stage's target, its pad and the sign above it, is what the player aims at: nothing of the
// in-level display may lie over it, on a 16:9 phone or a tall one, in any stage of any level.
TEST_F(InLevelDisplay, TargetOfEveryStageStaysInSight) {
    struct Size {
        int w, h;
    };
    struct Restore {
        ~Restore() { Screen::Set(540, 960, 160); }
    } restore;
    for (const Size screen : {Size{540, 960}, Size{1080, 2340}}) {
        Screen::Set(screen.w, screen.h, 160);
        Start();
        RunFor(0.3f);
        Tap("UI/MainMenu/Play");
        const Camera& camera = *Camera::Main(GetScene());
        const int levels = static_cast<int>(AssetCointainer::Instance()->m_levels.size());
        for (int level = 1; level <= levels; ++level) {
            Stats::Instance().level(level);
            Game::Instance()->Restart(false);
            Frame();
            LevelController& controller = *Game::Instance()->m_levelController;
            for (int stage = 0; stage < controller.GetLevelParts(); ++stage) {
                SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h) + " level " +
                             std::to_string(level) + " stage " + std::to_string(stage));
                LevelPart& part = *controller.m_levelParts[static_cast<size_t>(stage)];
                CameraController::Instance()->SetCamPos(part.GetCamPosition(), part.GetCamRotaation());
                std::vector<Vec2> points;
                for (const Vec3& world : {part.m_target->GetTransform().Position(),
                                          part.m_target->m_sign1->GetTransform().Position()}) {
                    const Vec3 p = camera.WorldToScreenPoint(world, static_cast<float>(screen.w),
                                                             static_cast<float>(screen.h));
                    ASSERT_GT(p.z, 0) << "in front of the camera";
                    points.emplace_back(p.x, p.y);
                }
                for (Graphic* g : Obj("UI/GameUI").GetComponentsInChildren<Graphic>()) {
                    Vec2 a, b;
                    const RectTransform& r = *g->GetComponent<RectTransform>();
                    ASSERT_TRUE(UILayout::ScreenPoint(r, Vec2(0, 0), a) &&
                                UILayout::ScreenPoint(r, Vec2(1, 1), b));
                    const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
                    for (const Vec2& p : points) {
                        EXPECT_FALSE(p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y)
                            << g->GetSceneObject().Name() << " covers the target at " << p.x << ", " << p.y;
                    }
                }
            }
        }
        m_runner.reset();
    }
}

} // namespace
