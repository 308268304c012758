#include "engine/platform/AppWindow.h"

#include <emscripten.h>

bool AppWindow::NoDisplay() {
    return false; // the page's canvas is always there to draw on
}

void AppWindow::ShowNotice(const std::string&, const std::string&) {}

float AppWindow::DrawableDpi(int, float scale) {
    // A CSS pixel is the browser's density-independent unit, as a phone's 160-dpi point is:
    // the drawable has devicePixelRatio of them per CSS pixel.
    return 160.0f * scale;
}

// The page (web/arcpark.js) keeps these up to date from the browser's own events.

AppWindow::Insets AppWindow::PlatformInsets() {
    Insets i;
    i.top =
        static_cast<float>(EM_ASM_DOUBLE({ return Module.arcparkInsets ? Module.arcparkInsets.top : 0; }));
    i.right =
        static_cast<float>(EM_ASM_DOUBLE({ return Module.arcparkInsets ? Module.arcparkInsets.right : 0; }));
    i.bottom =
        static_cast<float>(EM_ASM_DOUBLE({ return Module.arcparkInsets ? Module.arcparkInsets.bottom : 0; }));
    i.left =
        static_cast<float>(EM_ASM_DOUBLE({ return Module.arcparkInsets ? Module.arcparkInsets.left : 0; }));
    return i;
}

bool AppWindow::TouchWasCancelled(int64_t fingerId) {
    // SDL's finger id is the touch's identifier.
    return EM_ASM_INT(
               {
                   var cancelled = Module.arcparkCancelledTouches;
                   if (!cancelled || !cancelled.has($0)) return 0;
                   cancelled.delete($0);
                   return 1;
               },
               static_cast<int>(fingerId)) != 0;
}

bool AppWindow::PointerWasLost() {
    return EM_ASM_INT({
               var lost = !!Module.arcparkPointerLost;
               Module.arcparkPointerLost = false;
               return lost ? 1 : 0;
           }) != 0;
}
