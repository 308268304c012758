#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

/// The collector's counters, shown at GET /metrics in Prometheus' text format. Any thread.
class Metrics {
public:
    /// Adds `by` to the counter `name`, with an optional label `key="value"`.
    void Add(const std::string& name, uint64_t by = 1, const std::string& label = {});
    /// Sets a gauge.
    void Set(const std::string& name, double value);
    uint64_t Get(const std::string& name, const std::string& label = {}) const;
    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::string, uint64_t>> m_counters;
    std::map<std::string, double> m_gauges;
};
