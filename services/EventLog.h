#pragma once

#include "services/LineFile.h"

#include <nlohmann/json.hpp>
#include <string_view>

/// Where a local analytics sink keeps its events: one JSON line each,
/// {"t": <real seconds since 1970>, "event": <name>, "params": {...}}, in a file of the data folder.
class EventLog {
public:
    explicit EventLog(std::string relativePath) : m_file(std::move(relativePath)) {}
    void Append(std::string_view eventName, const nlohmann::ordered_json& params);
    std::filesystem::path Path() const { return m_file.Path(); }

private:
    LineFile m_file;
};
