/*
 * Fixed answers for the browser build, without threads or file mapping.
 */
#include "engine/platform/PlatformInfo.h"

const char* PlatformInfo::Name() {
    return "web";
}

bool PlatformInfo::HasThreads() {
    return false;
}

bool PlatformInfo::MapsFiles() {
    return false;
}
