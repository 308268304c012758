#include "engine/platform/NativeWindowSize.h"

#include <SDL2/SDL.h>

// X11 is optional on the desktop: without its library the window's own size is SDL's.
#ifdef ARCPARK_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

bool NativeWindowSize::Query(SDL_Window* window, int& width, int& height) {
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return width > 0 && height > 0;
}
#else
bool NativeWindowSize::Query(SDL_Window*, int&, int&) {
    return false;
}
#endif
