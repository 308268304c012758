#include "game/RemoteDocument.h"
#include "ui/UiSceneFixture.h"

#include "engine/ui/Graphic.h"
#include "ui/UIProc.h"
#include "ui/WndGameWin.h"

namespace {

int StoredLevel(const std::filesystem::path& data) {
    std::string json, error;
    if (!Preferences::DumpFile(data, json, error)) return -1;
    return nlohmann::json::parse(json).value("/curr_level/value"_json_pointer, 1);
}

class SaveNoticeInGame : public UiScene {
protected:
    void TearDown() override {
        Preferences::SetWriteFault(nullptr);
        RemoteSettings::Shutdown();
        UiScene::TearDown();
    }
    void Skip() {
        Tap("UI/MainMenu/Play");
        RunFor(0.2f);
        Tap("UI/GameUI/Skip");
        RunFor(0.5f);
    }
};

// While the disk refuses the player's progress the notice says so at the top of the screen, clear
// of the in-level display; once the disk takes writes again it saves what was held by itself,
// with no further move of the player, and goes away.
TEST_F(SaveNoticeInGame, ShowsWhileProgressIsHeldAndGoesOnceItIsSaved) {
    UseRemoteDocument(m_data, {{"skip_levels_num", 0}});
    Start();
    RunFor(0.5f);
    EXPECT_FALSE(Visible("UI/SaveNotice/Panel"));

    LogCapture log;
    Preferences::SetWriteFault([](std::string_view) { return true; });
    Skip();
    EXPECT_EQ(Stats::Instance().level(), 2);
    EXPECT_EQ(StoredLevel(m_data.Path()), 1) << "the disk took nothing";
    ASSERT_TRUE(Visible("UI/SaveNotice/Panel"));
    RunFor(5.0f);
    EXPECT_TRUE(Visible("UI/SaveNotice/Panel")) << "trying again changes nothing while the disk refuses";

    // Clear of the in-level display: no part of it overlaps the notice.
    Vec2 a, b;
    const RectTransform& notice = *Obj("UI/SaveNotice/Panel").GetComponent<RectTransform>();
    ASSERT_TRUE(UILayout::ScreenPoint(notice, Vec2(0, 0), a) && UILayout::ScreenPoint(notice, Vec2(1, 1), b));
    const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    EXPECT_LT(hi.y, Screen::Height() / 3.0f) << "in the top of the screen";
    for (Graphic* g : Obj("UI/GameUI").GetComponentsInChildren<Graphic>()) {
        if (!g->GetSceneObject().ActiveInHierarchy()) continue;
        Vec2 c, d;
        const RectTransform& r = *g->GetComponent<RectTransform>();
        ASSERT_TRUE(UILayout::ScreenPoint(r, Vec2(0, 0), c) && UILayout::ScreenPoint(r, Vec2(1, 1), d));
        const Vec2 glo = glm::min(c, d), ghi = glm::max(c, d);
        EXPECT_FALSE(glo.x < hi.x && ghi.x > lo.x && glo.y < hi.y && ghi.y > lo.y)
            << g->GetSceneObject().Name() << " lies under the notice";
    }

    // A full-screen window fades the in-level display out, and the notice with it, off its title.
    UIProc::Instance()->ShowWin(3, 20);
    Frame();
    EXPECT_FALSE(Visible("UI/SaveNotice/Panel"));
    UIProc::Instance()->m_wndGameWin->Show(false);
    Frame();
    EXPECT_TRUE(Visible("UI/SaveNotice/Panel"));

    Preferences::SetWriteFault(nullptr);
    for (int frames = 0; Visible("UI/SaveNotice/Panel") && frames < 60 * 10; ++frames)
        Frame();
    EXPECT_FALSE(Visible("UI/SaveNotice/Panel"));
    EXPECT_EQ(StoredLevel(m_data.Path()), 2) << "what was held is saved";
}

} // namespace
