#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Canvas scaled to follow the screen's width against a 1080-unit-wide reference.
const char* kLayoutScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"},
      {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
       "matchWidthOrHeight": 0}],
   "children": [
    {"name": "Corner", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [20, -30], "sizeDelta": [200, 100]},
      {"type": "Image", "cornerRadius": 10}],
     "children": [
      {"name": "Badge", "scale": [2, 2, 1], "rotation": [0, 0, 90], "components": [
        {"type": "RectTransform", "sizeDelta": [40, 20]}, {"type": "Image"}]}]},
    {"name": "Bar", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
       "anchoredPosition": [0, 10], "sizeDelta": [-40, 80]},
      {"type": "Image"}]}
  ]}
]})";

struct Box {
    float left, top, right, bottom;
};

Box BoundsOf(const UIQuad& q) {
    Box b{q.corners[0].x, q.corners[0].y, q.corners[0].x, q.corners[0].y};
    for (const Vec2& c : q.corners) {
        b.left = std::min(b.left, c.x);
        b.right = std::max(b.right, c.x);
        b.top = std::min(b.top, c.y);
        b.bottom = std::max(b.bottom, c.y);
    }
    return b;
}

void ExpectBox(const UIQuad& q, const Box& e) {
    Box b = BoundsOf(q);
    EXPECT_NEAR(b.left, e.left, 0.01f);
    EXPECT_NEAR(b.top, e.top, 0.01f);
    EXPECT_NEAR(b.right, e.right, 0.01f);
    EXPECT_NEAR(b.bottom, e.bottom, 0.01f);
}

class UILayoutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Set(1080, 1920, 160);
        std::string error;
        ASSERT_TRUE(SceneLoader::LoadSceneText("layout.json", kLayoutScene, runner.GetScene(), error))
            << error;
    }
    void TearDown() override { Screen::Set(540, 960, 160); }
    UIDrawList Draw() {
        UIDrawList list;
        BuildUIDrawList(runner.GetScene(), list);
        return list;
    }
    SceneRunner runner;
};

TEST_F(UILayoutFixture, RectanglesFollowAnchorsUnderTheScaler) {
    struct Size {
        int width, height;
        float scale; ///< pixels per canvas unit: the width over 1080
        Box corner, bar;
    };
    // The bar spans the canvas width less 20 units a side, 10 units above the bottom, 80 high.
    const Size sizes[] = {
        {1080, 1920, 1.0f, {20, 30, 220, 130}, {20, 1830, 1060, 1910}},
        {540, 1200, 0.5f, {10, 15, 110, 65}, {10, 1155, 530, 1195}},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Screen::Set(s.width, s.height, 160);
        UIDrawList list = Draw();
        ASSERT_EQ(list.quads.size(), 3u); // corner, badge, bar: back to front
        ExpectBox(list.quads[0], s.corner);
        EXPECT_NEAR(list.quads[0].cornerRadius, 10 * s.scale, 1e-4f);
        EXPECT_NEAR(list.quads[0].size.x, 200 * s.scale, 1e-3f);
        ExpectBox(list.quads[2], s.bar);

        // The badge sits on the corner's centre, twice its 40 x 20 size and turned a quarter:
        // 40 wide and 80 high on screen; its own top-left corner ends at the bottom-left.
        float cx = 120 * s.scale, cy = 80 * s.scale;
        ExpectBox(list.quads[1],
                  {cx - 20 * s.scale, cy - 40 * s.scale, cx + 20 * s.scale, cy + 40 * s.scale});
        EXPECT_NEAR(list.quads[1].corners[0].x, cx - 20 * s.scale, 0.01f);
        EXPECT_NEAR(list.quads[1].corners[0].y, cy + 40 * s.scale, 0.01f);
    }
}

TEST_F(UILayoutFixture, MovedElementsKeepTheirOffsetWhenTheScreenChanges) {
    Scene& scene = runner.GetScene();
    SceneObject* corner = scene.Find("Canvas/Corner");
    auto* rect = corner->GetComponent<RectTransform>();
    // The laid-out position is the Transform's: the canvas's left edge is -540 units, its top 960.
    EXPECT_EQ(corner->GetTransform().LocalPosition(), Vec3(-520, 930, 0));
    // Moving the Transform (as effects do) moves the anchored position along.
    corner->GetTransform().SetLocalPosition(Vec3(-515, 930, 0));
    EXPECT_EQ(rect->AnchoredPosition(), Vec2(25, -30));

    Screen::Set(540, 1200, 160); // 1080 x 2400 units
    UIDrawList list = Draw();
    ExpectBox(list.quads[0], {12.5f, 15, 112.5f, 65});
    EXPECT_EQ(corner->GetTransform().LocalPosition(), Vec3(-515, 1170, 0));

    // Resizing from code keeps the anchors: the bar grows to the canvas width less 100 units.
    scene.Find("Canvas/Bar")->GetComponent<RectTransform>()->SetSizeDelta(Vec2(-100, 80));
    list = Draw();
    ExpectBox(list.quads[2], {25, 1155, 515, 1195});
}

TEST_F(UILayoutFixture, HiddenObjectsDisabledGraphicsAndGroupsShapeTheList) {
    Scene& scene = runner.GetScene();
    scene.Find("Canvas/Corner/Badge")->SetActive(false);
    scene.Find("Canvas/Bar")->GetComponent<Image>()->SetEnabled(false);
    auto* group = scene.Find("Canvas")->AddComponent<CanvasGroup>();
    group->SetAlpha(0.25f);
    auto* image = scene.Find("Canvas/Corner")->GetComponent<Image>();
    image->SetColor(Color(1, 0, 0, 0.8f));
    UIDrawList list = Draw();
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_NEAR(list.quads[0].color.a, 0.2f, 1e-6f);
    EXPECT_EQ(list.quads[0].color.r, 1.0f);
    group->SetAlpha(0);
    EXPECT_TRUE(Draw().quads.empty());
}

TEST_F(UILayoutFixture, SpriteImagesDrawTheirPartOfTheTexture) {
    auto texture = std::make_shared<Texture>(64, 32, Texture::Format::RGBA8);
    auto sprite = std::make_shared<Sprite>(texture, Vec4(16, 8, 32, 16), Vec2(0.5f));
    auto* image = runner.GetScene().Find("Canvas/Bar")->GetComponent<Image>();
    image->SetSprite(sprite);
    image->SetColor(Color(0, 1, 0, 1));
    UIDrawList list = Draw();
    const UIQuad& q = list.quads[2];
    EXPECT_EQ(q.texture, texture.get());
    EXPECT_EQ(q.uvMin, Vec2(0.25f, 0.25f));
    EXPECT_EQ(q.uvMax, Vec2(0.75f, 0.75f));
    EXPECT_EQ(q.color, Color(0, 1, 0, 1)); // the colour tints the sprite
    ExpectBox(q, {20, 1830, 1060, 1910});  // the element's rectangle, not the sprite's size
}

TEST(UIPlacement, CopiesLandWhereTheyArePut) {
    Screen::Set(1000, 1000, 160);
    SceneRunner runner;
    Scene& scene = runner.GetScene();
    const char* live = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Layer", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                          "sizeDelta": [0, 0]}]},
        {"name": "Marker", "active": false, "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-50, -60]},
          {"type": "Image"}]}]}]})";
    // Templates are read into a scene that never runs, like prefab files.
    const char* templates = R"({"objects": [
        {"name": "Corner", "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [30, 40]}]},
        {"name": "Coin", "position": [5, 0, 0], "components": [
          {"type": "RectTransform", "anchoredPosition": [0, 10]}, {"type": "Image"}]}]})";
    Scene templateScene(false);
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("live.json", live, scene, error)) << error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("templates.json", templates, templateScene, error)) << error;
    Transform& layer = scene.Find("Canvas/Layer")->GetTransform();

    // A template copied under a parent takes its anchored place there (plus its own position).
    SceneObject* corner = CloneTree(*templateScene.Find("Corner"), scene, &layer);
    scene.Activate(*corner);
    EXPECT_EQ(corner->GetTransform().LocalPosition(), Vec3(530, 540, 0));
    SceneObject* coin = CloneTree(*templateScene.Find("Coin"), scene, &layer);
    scene.Activate(*coin);
    EXPECT_EQ(coin->GetTransform().LocalPosition(), Vec3(5, 10, 0));

    // Put at a world position, the position stands in for the template's own; a centred template
    // with no anchored offset would land exactly there.
    SceneObject* flying =
        Instantiate(*templateScene.Find("Coin"), Vec3(-100, 200, 0), Math::Identity(), &layer);
    EXPECT_EQ(flying->GetTransform().Position(), Vec3(-100, 210, 0));

    // A hidden element of the scene was placed with the canvas; its copies keep that place.
    SceneObject* marker = scene.Find("Canvas/Marker");
    EXPECT_EQ(marker->GetTransform().LocalPosition(), Vec3(450, 440, 0));
    marker->GetTransform().SetLocalPosition(Vec3(0, 0, 0));
    SceneObject* copy = Instantiate(*marker, marker->GetTransform().Position(), Math::Identity(), &layer);
    copy->SetActive(true);
    EXPECT_EQ(copy->GetTransform().Position(), Vec3(0, 0, 0));
    EXPECT_EQ(copy->GetComponent<RectTransform>()->AnchoredPosition(), Vec2(-500, -500));
    Screen::Set(540, 960, 160);
}

TEST(UIText, LinesWrapAndAlign) {
    Screen::Set(1000, 1000, 160);
    SceneRunner runner;
    const char* scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [400, 300]},
          {"type": "Text", "text": "Hi\nwide words", "fontSize": 40, "alignment": "MiddleCenter"}]}]}]})";
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneText("text.json", scene, runner.GetScene(), error)) << error;
    auto* text = runner.GetScene().FindObjectOfType<Text>();
    ASSERT_NE(text, nullptr);

    auto lineBoxes = [&](const UIDrawList& list) {
        // Glyphs grouped into lines by their vertical centre.
        std::vector<Box> lines;
        for (const UIQuad& q : list.quads) {
            EXPECT_NE(q.texture, nullptr);
            Box b = BoundsOf(q);
            float mid = 0.5f * (b.top + b.bottom);
            auto it = std::find_if(lines.begin(), lines.end(),
                                   [&](const Box& l) { return mid > l.top && mid < l.bottom; });
            if (it == lines.end()) {
                lines.push_back(b);
            } else {
                it->left = std::min(it->left, b.left);
                it->right = std::max(it->right, b.right);
                it->top = std::min(it->top, b.top);
                it->bottom = std::max(it->bottom, b.bottom);
            }
        }
        return lines;
    };

    UIDrawList list;
    BuildUIDrawList(runner.GetScene(), list);
    EXPECT_EQ(list.quads.size(), 11u); // every letter, no quads for the space or the line break
    std::vector<Box> lines = lineBoxes(list);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0].bottom, lines[1].top); // "Hi" above "wide words"
    for (const Box& l : lines)
        EXPECT_NEAR(0.5f * (l.left + l.right), 500, 6); // centred on the element
    EXPECT_NEAR(0.5f * (lines[0].top + lines[1].bottom), 500, 8);

    // Too narrow for "wide words": it breaks at the space.
    runner.GetScene().Find("Canvas/Label")->GetComponent<RectTransform>()->SetSizeDelta(Vec2(150, 300));
    BuildUIDrawList(runner.GetScene(), list);
    EXPECT_EQ(lineBoxes(list).size(), 3u);
    text->SetWrap(false);
    BuildUIDrawList(runner.GetScene(), list);
    EXPECT_EQ(lineBoxes(list).size(), 2u);
    Screen::Set(540, 960, 160);
}

} // namespace
