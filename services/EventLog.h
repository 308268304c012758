#pragma once

#include "services/LineFile.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

/// Where a local analytics sink keeps its events: one JSON line each,
/// {"t": <real seconds since 1970>, "id": <install id>-<sequence>, "event": <name>, "params": {...}},
/// in a file of the data folder. With a store address set, the same event is also queued for
/// delivery (`AnalyticsRow`) under the same id.
class EventLog {
public:
    /// `relativePath` names the sink too: "analytics/main.jsonl" is the sink "main".
    explicit EventLog(std::string relativePath);
    void Append(std::string_view eventName, const nlohmann::ordered_json& params);
    /// The same with the parameters as compact JSON text, and their "level" and "stage".
    void Append(std::string_view eventName, std::string_view paramsText, std::optional<long long> level,
                std::optional<long long> stage);
    std::filesystem::path Path() const { return m_file.Path(); }

private:
    LineFile m_file;
    std::string m_sink;
    std::string m_line; ///< kept for its room
};
