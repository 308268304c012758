#include "engine/platform/NativeWindowSize.h"

// The page's canvas has no window of its own: SDL's size is the one there is.
bool NativeWindowSize::Query(SDL_Window*, int&, int&) {
    return false;
}
