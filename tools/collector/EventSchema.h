#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// What the collector takes from a game: one event row as the game queues it (a JSON object on
/// one line), checked field by field and written back in one canonical form with exactly the
/// table's columns, so that no row the collector stored can be refused by the store for its
/// shape.
class EventSchema {
public:
    struct Limits {
        size_t rowBytes = 8192;
        size_t paramsBytes = 4096;
        int64_t maxAheadSeconds = 3600;            ///< a device clock this far ahead is still believed
        int64_t maxAgeSeconds = 400LL * 24 * 3600; ///< rows older than this are refused
    };
    struct Checked {
        bool ok = false;
        std::string row;       ///< canonical, without a newline
        std::string installId; ///< whose row it is
        std::string reason;    ///< why not, a short fixed text (a metric's label)
    };

    explicit EventSchema(Limits limits) : m_limits(limits) {}
    /// `now` is the collector's clock, in seconds since the epoch.
    Checked Check(std::string_view line, int64_t now) const;

private:
    Limits m_limits;
};
