#include "services/AnalyticsRow.h"

#include "engine/platform/EventOutbox.h"

#include <array>
#include <charconv>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

/// A whole-number parameter; the main sink keeps its values as text.
bool WholeNumber(const Json& params, const char* name, long long& out) {
    auto it = params.find(name);
    if (it == params.end()) return false;
    if (it->is_number_integer()) {
        out = it->get<long long>();
    } else if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (ec != std::errc() || end != text.data() + text.size()) return false;
    } else {
        return false;
    }
    // The table's columns are 32-bit; one row out of range would refuse its whole batch.
    return out >= std::numeric_limits<int32_t>::min() && out <= std::numeric_limits<int32_t>::max();
}

} // namespace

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
    size_t plain = 0; // start of the run of characters that need no escape
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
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

const char* AnalyticsRow::Platform() {
#if defined(__EMSCRIPTEN__)
    return "web";
#elif defined(__ANDROID__)
    return "android";
#elif defined(__APPLE__)
    return "macos";
#elif defined(_WIN32)
    return "windows";
#else
    return "linux";
#endif
}

std::string AnalyticsRow::Make(const std::string& eventId, uint64_t sequence, GameClock::TimePoint time,
                               std::string_view sink, std::string_view eventName, const Json& params) {
    return Make(eventId, sequence, time, sink, eventName, params,
                params.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string AnalyticsRow::Make(const std::string& eventId, uint64_t sequence, GameClock::TimePoint time,
                               std::string_view sink, std::string_view eventName, const Json& params,
                               std::string_view paramsText) {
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
    long long value = 0;
    if (WholeNumber(params, "level", value)) row += ",\"level\":" + std::to_string(value);
    if (WholeNumber(params, "stage", value)) row += ",\"stage\":" + std::to_string(value);
    row += ",\"build\":\"" ARCPARK_VERSION "\",\"platform\":\"";
    row += Platform();
    row += "\",\"params\":";
    AppendQuoted(row, paramsText);
    row += '}';
    return row;
}
