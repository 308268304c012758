/*
 * Switches the in-progress and complete overlays so that at most one of them is on. imgEmpty is
 * never touched, so the empty state is simply both overlays off.
 */
#include "ui/UICheckPoint.h"

REGISTER_TYPE(UICheckPoint);

void UICheckPoint::Reflect(TypeBuilder<UICheckPoint>& t) {
    t.OldName("UiCheckPoint");
    t.Field("imgEmpty", &UICheckPoint::imgEmpty)
        .Field("imgInProgress", &UICheckPoint::imgInProgress)
        .Field("imgComplete", &UICheckPoint::imgComplete);
}

namespace {
// An unset image is skipped, so a marker may lack one.
void Show(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void UICheckPoint::SetCompete() {
    Show(imgInProgress, false);
    Show(imgComplete, true);
}

void UICheckPoint::SetInProgress() {
    Show(imgInProgress, true);
    Show(imgComplete, false);
}

void UICheckPoint::SetEmpty() {
    Show(imgInProgress, false);
    Show(imgComplete, false);
}
