#include "game/GameSceneFixture.h"

#include "engine/ui/Text.h"
#include "game/Game.h"
#include "game/LevelController.h"
#include "game/LevelPart.h"
#include "ui/StageHint.h"

#include <string>

namespace {

class StageHints : public GameScene {
protected:
    /// A fresh start of the game at `level`, its menu up.
    StageHint& Open(int level) {
        m_runner.reset();
        Input::Reset();
        Stats::Instance().level(level);
        Start();
        RunFor(0.6f);
        return *GetScene().Find("UI/Hint")->GetComponent<StageHint>();
    }
    void Press() {
        Input::FeedPointer(PointerAction::Down, 270, 480);
        for (int i = 0; i < 5; ++i)
            Frame();
    }
    void Release() {
        Input::FeedPointer(PointerAction::Up, 270, 480);
        Frame();
        Frame();
    }
    static bool PanelShown(StageHint& hint) { return hint.m_panel && hint.m_panel->ActiveInHierarchy(); }
};

// The first stage that needs a bend (level 2) and the first with traffic to time (level 4) each
// teach once per install: the words come with the press (not over the menu), stay while aiming,
// go with the shot, and never come again; a stage left before its shot keeps its lesson for next
// time. Other stages teach nothing.
TEST_F(StageHints, EachLessonShowsOnceOnTheStageThatNeedsIt) {
    struct Case {
        int level;
        const char* hint; ///< null: the level's first stage has none
    };
    const Case cases[] = {{1, nullptr}, {2, "bend"}, {3, nullptr}, {4, "traffic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        StageHint* hint = &Open(c.level);
        EXPECT_EQ(hint->Shown(), "") << "not over the main menu";
        Press();
        if (!c.hint) {
            EXPECT_EQ(hint->Shown(), "");
            EXPECT_FALSE(PanelShown(*hint));
            continue;
        }
        EXPECT_EQ(hint->Shown(), c.hint);
        ASSERT_TRUE(PanelShown(*hint));
        EXPECT_FALSE(hint->m_text->GetText().empty());

        // Left before the shot: still to come.
        hint = &Open(c.level);
        Press();
        EXPECT_EQ(hint->Shown(), c.hint);
        Release();
        EXPECT_EQ(hint->Shown(), "");
        EXPECT_FALSE(PanelShown(*hint));
        EXPECT_TRUE(StageHint::IsSeen(c.hint));

        hint = &Open(c.level);
        Press();
        EXPECT_EQ(hint->Shown(), "") << "shown once per install";
        EXPECT_FALSE(PanelShown(*hint));
    }
    EXPECT_EQ(Preferences::GetString("hints_seen", ""), "bend,traffic");
}

// The stored list of lessons seen reads name by name: a name inside another is not seen.
TEST_F(StageHints, TheSeenListMatchesWholeNames) {
    Stats::Instance().hintsSeen("bend2,xtraffic");
    EXPECT_FALSE(StageHint::IsSeen("bend"));
    EXPECT_FALSE(StageHint::IsSeen("traffic"));
    StageHint::MarkSeen("bend");
    StageHint::MarkSeen("bend");
    StageHint::MarkSeen("a,b");
    EXPECT_EQ(Stats::Instance().hintsSeen(), "bend2,xtraffic,bend");
    EXPECT_TRUE(StageHint::IsSeen("bend"));
}

} // namespace
