#pragma once

#include <string>

/// Hands an address that Links accepted to the system: the desktop's browser, or a new tab of
/// the page's browser. One implementation per platform.
class LinkOpener {
public:
    /// False when there is nowhere to open it (no window: headless runs); nothing is tried then.
    static bool Available();
    /// False with the system's reason when it could not open it.
    static bool Open(const std::string& url, std::string& error);
};
