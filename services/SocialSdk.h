#pragma once

#include <functional>

/// The social-network SDK: initialisation and app activations, recorded in the SDK log. Its
/// completion callback runs on the main thread at the start of a later frame.
class SocialSdk {
public:
    static bool IsInitialized();
    static void Init(std::function<void()> onComplete);
    static bool IsLoggedIn();
    static void ActivateApp();
    /// Forgets the initialisation (tests).
    static void Reset();
};
