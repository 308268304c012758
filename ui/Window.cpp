#include "ui/Window.h"

#include "engine/core/SceneObject.h"
#include "ui/UIProc.h"
#include "ui/WndMainMenu.h"

REGISTER_TYPE(Window);

void Window::Reflect(TypeBuilder<Window>& t) {
    t.Method("Show", &Window::Show).Method("Hide", &Window::Hide);
}

void Window::Show(bool visible) {
    // A window opening over the main menu must not leave its settings panel open behind it.
    UIProc* ui = UIProc::Instance();
    if (visible && ui && ui->m_mainMenu && ui->m_mainMenu.Get() != this) ui->m_mainMenu->CloseSettings();
    GetSceneObject().SetActive(visible);
    if (visible)
        onShowWnd();
    else
        onHideWnd();
}

bool Window::IsVisible() const {
    return GetSceneObject().ActiveSelf();
}
