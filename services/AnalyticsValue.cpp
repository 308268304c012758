/*
 * Turns the held value into text or JSON; a flag becomes a capitalised word in text but stays a
 * boolean in JSON.
 */
#include "services/AnalyticsValue.h"

std::string AnalyticsValue::Text() const {
    if (const int* i = std::get_if<int>(&m_value)) return std::to_string(*i);
    if (const bool* b = std::get_if<bool>(&m_value)) return *b ? "True" : "False";
    return std::get<std::string>(m_value);
}

nlohmann::ordered_json AnalyticsValue::Json() const {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, m_value);
}
