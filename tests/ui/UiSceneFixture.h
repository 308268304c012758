#pragma once

#include "game/GameSceneFixture.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayout.h"

/// The shipped game scene, played through the pointer as a player would tap its buttons.
class UiScene : public GameScene {
protected:
    /// Loads content/scenes/game.json the way the game does, so that a scene reload builds it again.
    void Start() {
        m_runner = std::make_unique<SceneRunner>();
        std::string error;
        ASSERT_TRUE(m_runner->GetApp().Start(
            [](Scene& scene, std::string& e) { return SceneLoader::LoadScene("scenes/game.json", scene, e); },
            error))
            << error;
    }
    SceneObject& Obj(const std::string& path) {
        SceneObject* o = GetScene().Find(path);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : *GetScene().Find("UI");
    }
    bool Visible(const std::string& path) {
        SceneObject* o = GetScene().Find(path);
        return o && o->ActiveInHierarchy();
    }
    const std::string& TextOf(const std::string& path) { return Obj(path).GetComponent<Text>()->GetText(); }

    /// Where the pointer lands to hit the element's centre, in screen pixels.
    Vec2 CentreOf(SceneObject& o) {
        Vec2 p(-1, -1);
        const RectTransform* r = o.GetComponent<RectTransform>();
        if (!r || !UILayout::ScreenPoint(*r, Vec2(0.5f), p))
            ADD_FAILURE() << o.Name() << " is not on a canvas";
        return p;
    }
    /// A finger down and up on the element's centre, a frame each; the event system does the rest.
    void Tap(SceneObject& o) {
        EXPECT_TRUE(o.ActiveInHierarchy()) << "tapping a hidden " << o.Name();
        Vec2 p = CentreOf(o);
        Input::FeedPointer(PointerAction::Down, p.x, p.y);
        Frame();
        Input::FeedPointer(PointerAction::Up, p.x, p.y);
        Frame();
    }
    void Tap(const std::string& path) { Tap(Obj(path)); }
};
