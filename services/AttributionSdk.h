#pragma once

#include <string>

/// The attribution SDK: its set-up calls are recorded in the SDK log.
class AttributionSdk {
public:
    static void SetDevKey(const std::string& key);
    static void SetAppId(const std::string& appId);
    /// `callbackObject`: name of the scene object that receives the SDK's callbacks.
    static void Init(const std::string& callbackObject);
};
