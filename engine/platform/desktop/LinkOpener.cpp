#include "engine/platform/LinkOpener.h"

#include <SDL.h>

bool LinkOpener::Available() {
    // Only a program with a window has a desktop to open the browser on.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool LinkOpener::Open(const std::string& url, std::string& error) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
}
