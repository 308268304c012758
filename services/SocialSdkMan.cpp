/*
 * Drives the social SDK's start. InitSdk begins initialisation if the SDK is not ready, and the
 * completion callback then reports the activation; if the SDK is ready, InitSdk reports the
 * activation straight away. Both steps also write to the UI's debug output.
 */
#include "services/SocialSdkMan.h"

#include "services/SocialSdk.h"
#include "ui/UIProc.h"

#include <string>

namespace {
void Debug(const std::string& line) {
    // Without a UIProc the line is dropped.
    if (UIProc* ui = UIProc::Instance()) ui->DebugOut(line);
}
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
} // namespace

SocialSdkMan& SocialSdkMan::Instance() {
    static SocialSdkMan instance;
    return instance;
}

void SocialSdkMan::InitSdk() {
    Debug(std::string("SOCIAL InitSdk, initialized: ") + TrueFalse(SocialSdk::IsInitialized()));
    if (!SocialSdk::IsInitialized())
        SocialSdk::Init([] { SocialSdkMan::Instance().OnSdkInitComplete(); });
    else
        SocialSdk::ActivateApp();
}

void SocialSdkMan::OnSdkInitComplete() {
    bool loggedIn = SocialSdk::IsLoggedIn();
    Debug(std::string("SOCIAL OnSdkInitComplete, logged in: ") + TrueFalse(loggedIn));
    if (SocialSdk::IsInitialized()) SocialSdk::ActivateApp();
    if (!loggedIn) m_isInitialized = true;
}
