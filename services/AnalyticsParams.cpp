/*
 * Keeps an event's parameters in a vector searched from the front, which preserves their order and
 * suits short lists.
 */
#include "services/AnalyticsParams.h"

bool AnalyticsParams::Add(std::string_view name, AnalyticsValue value) {
    if (Has(name)) return false;
    m_entries.emplace_back(std::string(name), std::move(value));
    return true;
}

// Unlike `Add`, replaces an existing value without moving it; a new name goes to the end.
void AnalyticsParams::Set(std::string_view name, AnalyticsValue value) {
    for (auto& [n, v] : m_entries) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(std::string(name), std::move(value));
}

bool AnalyticsParams::Has(std::string_view name) const {
    return Find(name) != nullptr;
}

// The pointer leads into the vector, so a later `Add` or `Set` may invalidate it. Null means the
// name is absent.
const AnalyticsValue* AnalyticsParams::Find(std::string_view name) const {
    for (const auto& [n, v] : m_entries) {
        if (n == name) return &v;
    }
    return nullptr;
}

nlohmann::ordered_json AnalyticsParams::TextJson() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [n, v] : m_entries)
        o[n] = v.Text();
    return o;
}

nlohmann::ordered_json AnalyticsParams::TypedJson() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [n, v] : m_entries)
        o[n] = v.Json();
    return o;
}
