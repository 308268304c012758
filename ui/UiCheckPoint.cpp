/*
 * Keeps at most one of two overlays on, in progress or complete, and leaves imgEmpty alone.
 */
#include "ui/UiCheckPoint.h"

REGISTER_TYPE(UiCheckPoint);

void UiCheckPoint::Reflect(TypeBuilder<UiCheckPoint>& t) {
    t.Field("imgEmpty", &UiCheckPoint::imgEmpty)
        .Field("imgInProgress", &UiCheckPoint::imgInProgress)
        .Field("imgComlete", &UiCheckPoint::imgComlete);
}

namespace {
// The unnamed namespace keeps this apart from the function of the same name and signature that
// serves UICheckPoint.
void Show(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void UiCheckPoint::SetCompete() {
    Show(imgInProgress, false);
    Show(imgComlete, true);
}

void UiCheckPoint::SetInProgress() {
    Show(imgInProgress, true);
    Show(imgComlete, false);
}

void UiCheckPoint::SetEmpty() {
    Show(imgInProgress, false);
    Show(imgComlete, false);
}
