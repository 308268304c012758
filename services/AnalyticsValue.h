#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

/// One analytics parameter value: a whole number, a flag or a text.
class AnalyticsValue {
public:
    AnalyticsValue(int v) : m_value(v) {}
    AnalyticsValue(bool v) : m_value(v) {}
    AnalyticsValue(const char* v) : m_value(std::string(v)) {}
    AnalyticsValue(std::string v) : m_value(std::move(v)) {}
    AnalyticsValue(std::string_view v) : m_value(std::string(v)) {}

    /// Decimal for numbers, "True" or "False" for flags.
    std::string Text() const;
    /// The value with its type, for sinks that keep types.
    nlohmann::ordered_json Json() const;
    bool operator==(const AnalyticsValue&) const = default;

private:
    std::variant<int, bool, std::string> m_value;
};
