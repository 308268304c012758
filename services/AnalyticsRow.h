#pragma once

#include "persistence/GameClock.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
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
    /// The same with the parameters already compact JSON text, and their "level" and "stage".
    static std::string Make(const std::string& eventId, uint64_t sequence, GameClock::TimePoint time,
                            std::string_view sink, std::string_view eventName, std::string_view paramsText,
                            std::optional<long long> level, std::optional<long long> stage);
    /// A parameter's whole number (a number, or its decimal text in the main sink) that fits
    /// the table's 32-bit columns.
    static std::optional<long long> WholeNumber(const nlohmann::ordered_json& params, const char* name);
    static std::optional<long long> WholeNumber(std::string_view text);
    /// Appends any text as a JSON string; what is not valid UTF-8 is replaced.
    static void AppendString(std::string& out, std::string_view text);
    /// Appends `text` as a JSON string. The text is valid UTF-8 (names and dumped JSON), so only
    /// quotes, backslashes and control characters need escapes.
    static void AppendQuoted(std::string& out, std::string_view text);
};
