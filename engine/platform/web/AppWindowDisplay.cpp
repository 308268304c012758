#include "engine/platform/AppWindow.h"

bool AppWindow::NoDisplay() {
    return false; // the page's canvas is always there to draw on
}
