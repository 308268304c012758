/*
 * Keeps counters by name and label, and gauges by name, in ordered maps behind one mutex, and
 * renders them all as text on request.
 */
#include "tools/collector/Metrics.h"

#include <cstdio>

void Metrics::Add(const std::string& name, uint64_t by, const std::string& label) {
    std::lock_guard lock(m_mutex);
    // Both lookups create what is missing at zero, so a counter needs no registration.
    m_counters[name][label] += by;
}

void Metrics::Set(const std::string& name, double value) {
    std::lock_guard lock(m_mutex);
    m_gauges[name] = value;
}

uint64_t Metrics::Get(const std::string& name, const std::string& label) const {
    std::lock_guard lock(m_mutex);
    // Uses find, so asking for an unknown counter does not create it.
    auto it = m_counters.find(name);
    if (it == m_counters.end()) return 0;
    auto found = it->second.find(label);
    return found == it->second.end() ? 0 : found->second;
}

std::string Metrics::Text() const {
    std::lock_guard lock(m_mutex);
    std::string out;
    for (const auto& [name, values] : m_counters) {
        out += "# TYPE arcpark_collector_" + name + " counter\n";
        // The label goes between the braces as given; callers supply the quotes.
        for (const auto& [label, value] : values)
            out += "arcpark_collector_" + name + (label.empty() ? "" : "{" + label + "}") + " " +
                   std::to_string(value) + "\n";
    }
    for (const auto& [name, value] : m_gauges) {
        char number[64];
        // Seventeen significant digits are enough to read the same double back.
        std::snprintf(number, sizeof number, "%.17g", value);
        out += "# TYPE arcpark_collector_" + name + " gauge\narcpark_collector_" + name + " " + number + "\n";
    }
    return out;
}
