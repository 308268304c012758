#pragma once

#include <functional>

/// Work handed to the main thread from workers (network replies); the frame loop runs it at the
/// start of each frame, in the order it was posted.
class MainThread {
public:
    static void Post(std::function<void()> task);
    /// Runs everything posted so far; called by the frame loop (and by tests).
    static void Drain();
};
