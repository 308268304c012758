/*
 * Desktop answers fixed at compile time: the system's name, and that threads and file mapping
 * exist.
 */
#include "engine/platform/PlatformInfo.h"

const char* PlatformInfo::Name() {
#if defined(__APPLE__)
    return "macos";
#elif defined(_WIN32)
    return "windows";
#else
    return "linux";
#endif
}

bool PlatformInfo::HasThreads() {
    return true;
}

bool PlatformInfo::MapsFiles() {
    return true;
}
