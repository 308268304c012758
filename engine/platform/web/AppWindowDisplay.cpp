#include "engine/platform/AppWindow.h"

bool AppWindow::NoDisplay() {
    return false; // the page's canvas is always there to draw on
}

void AppWindow::ShowNotice(const std::string&, const std::string&) {}

float AppWindow::DrawableDpi(int, float scale) {
    // A CSS pixel is the browser's density-independent unit, as a phone's 160-dpi point is:
    // the drawable has devicePixelRatio of them per CSS pixel.
    return 160.0f * scale;
}
