#pragma once

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

/// The screen pixel (origin top-left) at the middle of a UI element of a root canvas, as laid out
/// in the last frame.
inline Vec2 ScreenCentre(SceneObject& element) {
    Transform* t = &element.GetTransform();
    Canvas* canvas = nullptr;
    for (Transform* p = t; p; p = p->Parent()) {
        if (Canvas* c = p->GetSceneObject().GetComponent<Canvas>()) canvas = c;
    }
    if (!canvas) return Vec2(-1);
    Vec2 mid(0);
    if (auto* r = element.GetComponent<RectTransform>()) mid = (r->RectMin() + r->RectMax()) * 0.5f;
    Vec4 inCanvas = canvas->GetTransform().WorldToLocal() * t->LocalToWorld() * Vec4(mid, 0, 1);
    float scale = canvas->ScaleFactor();
    return {0.5f * static_cast<float>(Screen::Width()) + inCanvas.x * scale,
            0.5f * static_cast<float>(Screen::Height()) - inCanvas.y * scale};
}

/// A finger pressed and lifted on the element, a frame for each, as the event system sees a tap.
template <class StepFrame> void Tap(SceneObject& element, StepFrame&& frame) {
    Vec2 at = ScreenCentre(element);
    Input::FeedPointer(PointerAction::Down, at.x, at.y);
    frame();
    Input::FeedPointer(PointerAction::Up, at.x, at.y);
    frame();
}
