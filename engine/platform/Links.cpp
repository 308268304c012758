/*
 * Filters external addresses, records the accepted ones and hands them to LinkOpener. Open runs
 * IsAllowed first, so a refused address reaches neither the record nor the system. The record and
 * the record-only switch are shared by the whole process.
 */
#include "engine/platform/Links.h"

#include "engine/core/Log.h"
#include "engine/platform/LinkOpener.h"

#include <cctype>
#include <cstdio>

namespace {

bool g_recordOnly = false;

std::vector<std::string>& OpenedLog() {
    static std::vector<std::string> log;
    return log;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

/// The address as a log line may show it: control bytes written as \xNN, and not too long.
std::string Printable(std::string_view url) {
    // The limit is tested before each byte, so an escape begun at 199 characters ends at 203
    // before the dots are added.
    constexpr size_t kMax = 200;
    std::string out;
    for (size_t i = 0; i < url.size() && out.size() < kMax; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c == 0x7F) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.size() >= kMax) out += "...";
    return out;
}

} // namespace

bool Links::IsAllowed(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    // A host must follow, and nothing may hide in spaces or control bytes.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#' || url[rest] == '@')
        return false;
    for (char ch : url) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool Links::Open(std::string_view url) {
    if (!IsAllowed(url)) {
        Log::Write("Links: refused to open '" + Printable(url) +
                   "': only http and https addresses are opened");
        return false;
    }
    auto& log = OpenedLog();
    // Drops the oldest entry first, so the record stays within kLogSize.
    if (log.size() >= kLogSize) log.erase(log.begin());
    log.emplace_back(url);
    // The address is already recorded here, so it stays in the record even when the system fails
    // to open it and the result is false.
    if (!g_recordOnly && LinkOpener::Available()) {
        std::string error;
        if (!LinkOpener::Open(std::string(url), error)) {
            Log::Write("Links: the system could not open '" + Printable(url) + "': " + error);
            return false;
        }
    }
    return true;
}

void Links::SetRecordOnly(bool recordOnly) {
    g_recordOnly = recordOnly;
}

// Refers to the live record: a later Open or ClearOpened changes what the caller sees.
const std::vector<std::string>& Links::Opened() {
    return OpenedLog();
}

void Links::ClearOpened() {
    OpenedLog().clear();
}
