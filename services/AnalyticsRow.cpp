/*
 * Builds an event row as JSON text by direct string appends. The overload taking a JSON object
 * dumps the parameters, pulls out the two whole numbers and hands over to the text overload, which
 * does the assembly. Numbers pass one range check whether they came as JSON numbers or as decimal
 * text, and strings go through one of two escapers, depending on whether their UTF-8 is already
 * assured.
 */
#include "services/AnalyticsRow.h"

#include "engine/platform/PlatformInfo.h"
#include "engine/services/EventOutbox.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

/// The table's columns are 32-bit; one row out of range would refuse its whole batch.
std::optional<long long> InColumn(long long value) {
    // Both limits are included: 2147483647 passes, 2147483648 comes back empty and its field is
    // left out of the row.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<long long> AnalyticsRow::WholeNumber(std::string_view text) {
    long long out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text has to be one number: "12" gives 12, while "12a", " 12", "+12" and empty text
    // give nothing, as does a value too big for long long.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return InColumn(out);
}

std::optional<long long> AnalyticsRow::WholeNumber(const Json& params, const char* name) {
    auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    // Fractions and flags fall through to the empty result, so 3.0 gives nothing where 3 and "3"
    // give 3.
    if (it->is_number_integer()) return InColumn(it->get<long long>());
    if (it->is_string()) return WholeNumber(it->get_ref<const std::string&>());
    return std::nullopt;
}

void AnalyticsRow::AppendString(std::string& out, std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        AppendQuoted(out, text);
        return;
    }
    // Beyond ASCII the text may not be valid UTF-8: the JSON library replaces what is not.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AnalyticsRow::AppendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    static constexpr auto kEscaped = [] {
        std::array<bool, 256> escaped{};
        for (int c = 0; c < 0x20; ++c)
            escaped[static_cast<size_t>(c)] = true;
        escaped['"'] = escaped['\\'] = true;
        return escaped;
    }();
    // Plain runs are copied in one go. For a"b the quote at index 1 flushes a, writes \" and sets
    // `plain` to 2; the append after the loop adds b.
    size_t plain = 0; // start of the run of characters that need no escape
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A plain char may be signed, and a negative value would index outside the table.
        const auto u = static_cast<unsigned char>(c);
        if (!kEscaped[u]) continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += '\\';
            out += c;
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

std::string AnalyticsRow::Make(const std::string& eventId, uint64_t sequence, GameClock::TimePoint time,
                               std::string_view sink, std::string_view eventName, const Json& params) {
    return Make(eventId, sequence, time, sink, eventName,
                params.dump(-1, ' ', false, Json::error_handler_t::replace), WholeNumber(params, "level"),
                WholeNumber(params, "stage"));
}

std::string AnalyticsRow::Make(const std::string& eventId, uint64_t sequence, GameClock::TimePoint time,
                               std::string_view sink, std::string_view eventName, std::string_view paramsText,
                               std::optional<long long> level, std::optional<long long> stage) {
    // Written by hand, not through a JSON object: this runs on the main thread for every event.
    std::string row;
    row.reserve(200 + eventId.size() * 2 + eventName.size() + paramsText.size() * 5 / 4);
    // The ids are hexadecimal digits, a dash and a number: nothing in them needs an escape.
    row += "{\"event_id\":\"";
    row += eventId;
    row += "\",\"install_id\":\"";
    row += EventOutbox::InstallId();
    row += "\",\"session_id\":\"";
    row += EventOutbox::SessionId();
    row += "\",\"seq\":";
    row += std::to_string(sequence);
    row += ",\"time\":";
    row += std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
    row += ",\"sink\":";
    AppendQuoted(row, sink);
    row += ",\"event\":";
    AppendQuoted(row, eventName);
    if (level) row.append(",\"level\":").append(std::to_string(*level));
    if (stage) row.append(",\"stage\":").append(std::to_string(*stage));
    row += ",\"build\":\"" ARCPARK_VERSION "\",\"platform\":\"";
    row += PlatformInfo::Name();
    row += "\",\"params\":";
    // The parameters go in as a string, not as a nested object, so their quotes are escaped again:
    // {"level":"3"} becomes "{\"level\":\"3\"}".
    AppendQuoted(row, paramsText);
    row += '}';
    return row;
}
