#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

/// The second analytics SDK: events with typed values, kept in `analytics/reporter.jsonl`.
class ReporterSdk {
public:
    static void ReportEvent(std::string_view eventName);
    static void ReportEvent(std::string_view eventName, const nlohmann::ordered_json& params);
};
