/*
 * Starts the social SDK through a callback or, when it is already up, reports an app activation
 * straight away: an uninitialised InitSdk passes a lambda to SocialSdk::Init, which on a later
 * frame lands in OnSdkInitComplete, where the activation is then reported.
 */
#include "services/SocialSdkMan.h"

#include "engine/core/Log.h"
#include "services/SocialSdk.h"

#include <string>

namespace {
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
} // namespace

SocialSdkMan& SocialSdkMan::Instance() {
    static SocialSdkMan instance;
    return instance;
}

void SocialSdkMan::InitSdk() {
    Log::WriteDeveloper(std::string("SOCIAL InitSdk, initialized: ") + TrueFalse(SocialSdk::IsInitialized()));
    if (!SocialSdk::IsInitialized())
        SocialSdk::Init([] { SocialSdkMan::Instance().OnSdkInitComplete(); });
    else
        SocialSdk::ActivateApp();
}

void SocialSdkMan::OnSdkInitComplete() {
    bool loggedIn = SocialSdk::IsLoggedIn();
    Log::WriteDeveloper(std::string("SOCIAL OnSdkInitComplete, logged in: ") + TrueFalse(loggedIn));
    if (SocialSdk::IsInitialized()) SocialSdk::ActivateApp();
    if (!loggedIn) m_isInitialized = true;
}
