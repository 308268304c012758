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
    Vec2 CentreOf(const std::string& path) {
        Vec2 p(-1, -1);
        const RectTransform* r = Obj(path).GetComponent<RectTransform>();
        if (!r || !UILayout::ScreenPoint(*r, Vec2(0.5f), p)) ADD_FAILURE() << path << " is not on a canvas";
        return p;
    }
    /// A finger down and up on the element's centre, a frame each; the event system does the rest.
    void Tap(const std::string& path) {
        EXPECT_TRUE(Visible(path)) << "tapping a hidden " << path;
        Vec2 p = CentreOf(path);
        Input::FeedPointer(PointerAction::Down, p.x, p.y);
        Frame();
        Input::FeedPointer(PointerAction::Up, p.x, p.y);
        Frame();
    }
};
