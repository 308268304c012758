#pragma once

#include <string_view>

/// The calls made to the attribution and social SDKs, one line each in `analytics/sdk.log` of the
/// data folder. Keys are never written, only their length.
class SdkLog {
public:
    static void Write(std::string_view line);
};
