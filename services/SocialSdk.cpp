/*
 * Keeps one initialised flag and logs the calls; Init finishes in a task posted to the main
 * thread, so the flag is not yet set when Init returns.
 */
#include "services/SocialSdk.h"

#include "engine/core/MainThread.h"
#include "services/SdkLog.h"

namespace {
bool g_initialized = false;
}

bool SocialSdk::IsInitialized() {
    return g_initialized;
}

void SocialSdk::Init(std::function<void()> onComplete) {
    SdkLog::Write("social: init");
    MainThread::Post([onComplete = std::move(onComplete)] {
        // Set before the callback, which may ask IsInitialized.
        g_initialized = true;
        SdkLog::Write("social: init complete");
        if (onComplete) onComplete();
    });
}

bool SocialSdk::IsLoggedIn() {
    return false;
}

void SocialSdk::ActivateApp() {
    SdkLog::Write("social: app activated");
}

void SocialSdk::Reset() {
    g_initialized = false;
}
