#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Opens external addresses in the system's browser. Only http and https addresses with a host
/// are handed on; anything else is refused with a log line. Without a window (headless runs),
/// or when set to record only (tests), addresses are only recorded.
class Links {
public:
    /// True when the address was accepted (and handed to the system when there is one).
    static bool Open(std::string_view url);
    static bool IsAllowed(std::string_view url);
    static void SetRecordOnly(bool recordOnly);

    /// Addresses accepted since the last clear, oldest first (at most kLogSize).
    static const std::vector<std::string>& Opened();
    static void ClearOpened();
    static constexpr size_t kLogSize = 64;
};
