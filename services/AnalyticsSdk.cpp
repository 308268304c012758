#include "services/AnalyticsSdk.h"

#include "services/EventLog.h"
#include "services/SdkLog.h"

#include <vector>

namespace {
EventLog& Events() {
    static EventLog log("analytics/main.jsonl");
    return log;
}
bool g_started = false;
} // namespace

void AnalyticsSdk::Start(const Options& options, const std::string& apiKey) {
    g_started = true;
    SdkLog::Write(std::string("analytics: start, crash reporting ") +
                  (options.crashReporting ? "on" : "off") + ", logging " + (options.logging ? "on" : "off") +
                  ", log level " + std::to_string(options.logLevel) + ", key of " +
                  std::to_string(apiKey.size()) + " characters");
}

bool AnalyticsSdk::IsStarted() {
    return g_started;
}

void AnalyticsSdk::LogEvent(std::string_view eventName) {
    Events().Append(eventName, nlohmann::ordered_json::object());
}

void AnalyticsSdk::LogEvent(std::string_view eventName,
                            const std::vector<std::pair<std::string, std::string>>& params) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [k, v] : params)
        p[k] = v;
    Events().Append(eventName, p);
}
