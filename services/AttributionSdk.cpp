/*
 * Turns each set-up call into one line of the SDK log; the key and the app id appear as lengths,
 * the callback object's name in full.
 */
#include "services/AttributionSdk.h"

#include "services/SdkLog.h"

void AttributionSdk::SetDevKey(const std::string& key) {
    SdkLog::Write("attribution: developer key of " + std::to_string(key.size()) + " characters");
}

void AttributionSdk::SetAppId(const std::string& appId) {
    SdkLog::Write("attribution: app id of " + std::to_string(appId.size()) + " characters");
}

void AttributionSdk::Init(const std::string& callbackObject) {
    SdkLog::Write("attribution: init, callbacks to \"" + callbackObject + "\"");
}
