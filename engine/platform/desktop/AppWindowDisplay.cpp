#include "engine/platform/AppWindow.h"

#include <SDL2/SDL.h>
#include <cstdlib>

bool AppWindow::NoDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (!x11 || !*x11) && (!wayland || !*wayland);
}

void AppWindow::ShowNotice(const std::string& title, const std::string& text) {
    if (NoDisplay()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr);
}

float AppWindow::DrawableDpi(int display, float scale) {
    float ddpi = 0;
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) ddpi = 160;
    // The display reports dots per inch of window units; the drawable may be denser.
    return ddpi * scale;
}

AppWindow::Insets AppWindow::PlatformInsets() {
    return {}; // a desktop window has nothing drawn over it
}

bool AppWindow::TouchWasCancelled(int64_t) {
    return false; // SDL reports no cancelled touches here
}

bool AppWindow::PointerWasLost() {
    return false; // a lost focus comes as a window event
}
