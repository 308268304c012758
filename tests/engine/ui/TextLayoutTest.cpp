/*
 * Checks that a label which has already been laid out follows later changes to its text, style and
 * rectangle. In each case one scene is loaded, drawn, changed and drawn again, and a second scene
 * is loaded with the change already written in its JSON; both must give the same quads. The first
 * draw has to come before the change, since otherwise there would be no earlier layout that could
 * go stale.
 */
#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Both arguments are JSON members without braces, pasted in after a comma, so neither may be empty
// or end with a comma.
std::string LabelScene(const std::string& rect, const std::string& text) {
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Label", "components": [{"type": "RectTransform", )" +
           rect + R"(}, {"type": "Text", )" + text + "}]}]}]}";
}

UIDrawList Draw(Scene& scene) {
    UIDrawList list;
    BuildUIDrawList(scene, list);
    return list;
}

void ExpectSameQuads(const UIDrawList& got, const UIDrawList& want) {
    // A failed ASSERT leaves this function, which keeps the loop from indexing past the end of the
    // shorter list; the calling test goes on.
    ASSERT_EQ(got.quads.size(), want.quads.size());
    for (size_t i = 0; i < got.quads.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(got.quads[i].corners[c].x, want.quads[i].corners[c].x) << "quad " << i;
            EXPECT_FLOAT_EQ(got.quads[i].corners[c].y, want.quads[i].corners[c].y) << "quad " << i;
        }
        EXPECT_EQ(got.quads[i].uvMin, want.quads[i].uvMin) << "quad " << i;
        EXPECT_EQ(got.quads[i].color.a, want.quads[i].color.a) << "quad " << i;
    }
}

} // namespace

TEST(UIText, AKeptLayoutFollowsEveryChangeOfTheText) {
    Screen::Set(1000, 1000, 160);
    const std::string rect = R"("sizeDelta": [400, 300])";
    const std::string text = R"("text": "Arc Park", "fontSize": 40)";
    // The change and the JSON must say the same thing in two ways: change is applied to a loaded
    // label, while rect and text describe a label that starts out that way.
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::string rect, text; ///< what a fresh label with the change is written as
    };
    const Case cases[] = {
        {"text", [](Scene& s) { s.FindObjectOfType<Text>()->SetText("Level 12"); }, rect,
         R"("text": "Level 12", "fontSize": 40)"},
        {"font size", [](Scene& s) { s.FindObjectOfType<Text>()->SetFontSize(64); }, rect,
         R"("text": "Arc Park", "fontSize": 64)"},
        {"alignment", [](Scene& s) { s.FindObjectOfType<Text>()->SetAlignment(TextAnchor::LowerRight); },
         rect, R"("text": "Arc Park", "fontSize": 40, "alignment": "LowerRight")"},
        {"rectangle too narrow, so it wraps",
         [](Scene& s) {
             // At font size 40 the two words do not fit in 90 units, so the line has to break at
             // the space.
             s.Find("Canvas/Label")->GetComponent<RectTransform>()->SetSizeDelta({90, 300});
         },
         R"("sizeDelta": [90, 300])", text},
        {"place on the screen",
         [](Scene& s) {
             // The glyphs and their sizes stay as they were and only their place differs, which
             // catches quads kept at their old screen position.
             s.Find("Canvas/Label")->GetComponent<RectTransform>()->SetAnchoredPosition({120, -40});
         },
         R"("sizeDelta": [400, 300], "anchoredPosition": [120, -40])", text},
        {"colour", [](Scene& s) { s.FindObjectOfType<Text>()->SetColor(Color(1, 1, 1, 0.5f)); }, rect,
         R"("text": "Arc Park", "fontSize": 40, "color": [1, 1, 1, 0.5])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads its own scene, so changes do not pile up from one case to the next.
        SceneRunner kept;
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadSceneText("kept.json", LabelScene(rect, text), kept.GetScene(), error))
            << error;
        const UIDrawList before = Draw(kept.GetScene()); // lays the text out once
        c.change(kept.GetScene());

        SceneRunner fresh;
        ASSERT_TRUE(
            SceneLoader::LoadSceneText("fresh.json", LabelScene(c.rect, c.text), fresh.GetScene(), error))
            << error;
        const UIDrawList want = Draw(fresh.GetScene());
        ExpectSameQuads(Draw(kept.GetScene()), want);
        // If count, first corner and first alpha all matched the earlier draw, a label that
        // ignored the change would pass as well. The colour case moves no corner and is told apart
        // by its alpha of 0.5.
        EXPECT_FALSE(before.quads.size() == want.quads.size() &&
                     before.quads[0].corners[0] == want.quads[0].corners[0] &&
                     before.quads[0].color.a == want.quads[0].color.a)
            << "the change shows nowhere; the case proves nothing";
    }
    // The screen size is shared by the whole process, so it is set to another size again for the
    // tests that follow.
    Screen::Set(540, 960, 160);
}
