#include "engine/platform/AppWindow.h"

#include <cstdlib>

bool AppWindow::NoDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (!x11 || !*x11) && (!wayland || !*wayland);
}
