#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

/// Marks calls into the video driver and SDL: what they allocate on this thread meanwhile is not
/// reported as leaked by the leak checker of sanitizer builds. Mesa keeps a few blocks for the
/// life of the process and unloads its driver before the check runs, so they cannot be
/// suppressed by name. Does nothing in other builds.
class DriverAllocationScope {
public:
    // User-provided in every build, so that a scope is never an "unused variable".
    DriverAllocationScope() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~DriverAllocationScope() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    DriverAllocationScope(const DriverAllocationScope&) = delete;
    DriverAllocationScope& operator=(const DriverAllocationScope&) = delete;
};
