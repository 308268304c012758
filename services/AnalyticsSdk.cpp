#include "services/AnalyticsSdk.h"

#include "services/AnalyticsRow.h"
#include "services/EventLog.h"
#include "services/SdkLog.h"

#include <algorithm>
#include <optional>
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
    // Written as text, without a JSON object on the way: this runs in the frame for every event.
    // A name given twice keeps its last value, as in an object.
    static std::string text;
    text.assign("{");
    std::optional<long long> level, stage;
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string& name = params[i].first; // not a structured binding: the lambda takes it
        const std::string& value = params[i].second;
        if (std::any_of(params.begin() + static_cast<long>(i) + 1, params.end(),
                        [&](const auto& later) { return later.first == name; }))
            continue;
        if (text.size() > 1) text += ',';
        AnalyticsRow::AppendString(text, name);
        text += ':';
        AnalyticsRow::AppendString(text, value);
        if (name == "level") level = AnalyticsRow::WholeNumber(value);
        if (name == "stage") stage = AnalyticsRow::WholeNumber(value);
    }
    text += '}';
    Events().Append(eventName, text, level, stage);
}
