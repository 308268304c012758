#pragma once

/// What the platform the game is built for offers, for the few places that must choose; one
/// implementation per platform (engine/platform/desktop, engine/platform/web).
class PlatformInfo {
public:
    /// "linux", "web", ...: what the game runs on, no more.
    static const char* Name();
    /// False in the browser's page, which runs everything on its one thread.
    static bool HasThreads();
    /// False in the browser, whose files are copies in memory that a mapping would not reach.
    static bool MapsFiles();
};
