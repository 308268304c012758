/*
 * Sizes a canvas from the screen and lays out the elements below it. Awake performs the first
 * layout, while enabling and disabling add the canvas to UILayout and take it out.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UILayout.h"

REGISTER_ENUM(CanvasRenderMode,
              {{"ScreenSpaceOverlay", static_cast<int>(CanvasRenderMode::ScreenSpaceOverlay)},
               {"ScreenSpaceCamera", static_cast<int>(CanvasRenderMode::ScreenSpaceCamera)}});

bool Canvas::IsRootCanvas() const {
    for (const SceneObject* o = GetSceneObject().Parent(); o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) return false;
    }
    return true;
}

float Canvas::ScaleFactor() const {
    // A missing or disabled scaler means one canvas unit per screen pixel.
    if (const CanvasScaler* s = GetComponent<CanvasScaler>(); s && s->Enabled()) {
        return s->ScaleFactorFor(
            Vec2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())));
    }
    return 1;
}

Vec2 Canvas::CanvasSize() const {
    // A 1920 by 1080 screen with factor 1.5 gives 1280 by 720 units.
    return Vec2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())) / ScaleFactor();
}

void Canvas::Awake() {
    // A nested canvas is placed by its root's layout, so it must not size itself to the screen.
    if (!IsRootCanvas()) return;
    RectTransform::LayoutTree(GetTransform(), CanvasSize(), Vec2(0.5f));
}

void Canvas::OnEnable() {
    UILayout::AddCanvas(this);
}

void Canvas::OnDisable() {
    UILayout::RemoveCanvas(this);
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::m_renderMode)
        .Field("planeDistance", &Canvas::m_planeDistance)
        .Field("sortingOrder", &Canvas::m_sortingOrder);
}

REGISTER_TYPE(Canvas);
