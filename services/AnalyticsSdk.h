#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The analytics SDK: events by name with text values, kept in `analytics/main.jsonl`.
class AnalyticsSdk {
public:
    struct Options {
        bool crashReporting = false;
        bool logging = false;
        int logLevel = 0;
    };
    /// Records the start in the SDK log; the key is checked, never written.
    static void Start(const Options& options, const std::string& apiKey);
    static bool IsStarted();
    static void LogEvent(std::string_view eventName);
    /// Values in the order given.
    static void LogEvent(std::string_view eventName,
                         const std::vector<std::pair<std::string, std::string>>& params);
};
