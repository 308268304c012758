#pragma once

#include "persistence/GameClock.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

/// One event as a row of the studio's `arcpark.events` table, a JSON object on one line: ids,
/// the game clock's time in whole seconds, the sink, the name, "level" and "stage" when the
/// parameters hold them, the build, the platform and the parameters as JSON text.
class AnalyticsRow {
public:
    static std::string Make(const std::string& eventId, uint64_t sequence, GameClock::TimePoint time,
                            std::string_view sink, std::string_view eventName,
                            const nlohmann::ordered_json& params);
    /// The same with the parameters already dumped as compact JSON.
    static std::string Make(const std::string& eventId, uint64_t sequence, GameClock::TimePoint time,
                            std::string_view sink, std::string_view eventName,
                            const nlohmann::ordered_json& params, std::string_view paramsText);
    /// Appends `text` as a JSON string. The text is valid UTF-8 (names and dumped JSON), so only
    /// quotes, backslashes and control characters need escapes.
    static void AppendQuoted(std::string& out, std::string_view text);
    /// "linux", "web", ...: what the game runs on, no more.
    static const char* Platform();
};
