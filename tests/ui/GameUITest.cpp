#include "ui/UiSceneFixture.h"

#include "effects/EffectProc.h"
#include "engine/platform/RemoteSettings.h"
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
    const Case cases[] = {{"level 1, one stage", 1, {0}}, {"level 3, four stages", 3, {-99, -33, 33, 99}}};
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

} // namespace
