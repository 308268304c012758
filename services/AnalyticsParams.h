#pragma once

#include "services/AnalyticsValue.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The parameters of one analytics event, in the order they were added; each name once.
class AnalyticsParams {
public:
    using Entry = std::pair<std::string, AnalyticsValue>;

    AnalyticsParams() = default;
    /// From name and value pairs: Of("level", 3, "result", "win").
    template <class... More>
    static AnalyticsParams Of(std::string_view name, AnalyticsValue value, More&&... more) {
        static_assert(sizeof...(More) % 2 == 0, "parameters come in name and value pairs");
        AnalyticsParams p;
        p.AddPairs(name, std::move(value), std::forward<More>(more)...);
        return p;
    }

    /// False, and nothing changes, when the name is already there.
    bool Add(std::string_view name, AnalyticsValue value);
    void Set(std::string_view name, AnalyticsValue value);
    bool Has(std::string_view name) const;
    const AnalyticsValue* Find(std::string_view name) const;
    size_t Size() const { return m_entries.size(); }
    const std::vector<Entry>& Entries() const { return m_entries; }

    /// {"name": "text", ...}
    nlohmann::ordered_json TextJson() const;
    /// {"name": value, ...} with the values' own types.
    nlohmann::ordered_json TypedJson() const;

private:
    void AddPairs() {}
    template <class... More> void AddPairs(std::string_view name, AnalyticsValue value, More&&... more) {
        Add(name, std::move(value));
        AddPairs(std::forward<More>(more)...);
    }
    std::vector<Entry> m_entries;
};
