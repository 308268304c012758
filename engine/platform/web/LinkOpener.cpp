#include "engine/platform/LinkOpener.h"

#include <emscripten.h>

bool LinkOpener::Available() {
    return true;
}

bool LinkOpener::Open(const std::string& url, std::string&) {
    // A new tab with no handle back to the game's page; with "noopener" the browser gives no
    // window object back either, so there is nothing to check.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
    return true;
}
