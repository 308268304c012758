/*
 * Moves a window between shown and hidden, announcing only the showing, and before the object
 * changes.
 */
#include "ui/Window.h"

#include "engine/core/SceneObject.h"

REGISTER_TYPE(Window);

void Window::Reflect(TypeBuilder<Window>& t) {
    t.Method("Show", &Window::Show).Method("Hide", &Window::Hide);
}

void Window::Show(bool visible) {
    if (visible) Opening.Raise(*this);
    GetSceneObject().SetActive(visible);
    if (visible)
        onShowWnd();
    else
        onHideWnd();
}

// Reads the object's own flag, so an inactive parent does not count.
bool Window::IsVisible() const {
    return GetSceneObject().ActiveSelf();
}
