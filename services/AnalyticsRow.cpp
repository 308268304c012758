#include "services/AnalyticsRow.h"

#include "engine/platform/EventOutbox.h"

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
    Json row;
    row["event_id"] = eventId;
    row["install_id"] = EventOutbox::InstallId();
    row["session_id"] = EventOutbox::SessionId();
    row["seq"] = sequence;
    row["time"] = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    row["sink"] = sink;
    row["event"] = eventName;
    long long value = 0;
    if (WholeNumber(params, "level", value)) row["level"] = value;
    if (WholeNumber(params, "stage", value)) row["stage"] = value;
    row["build"] = ARCPARK_VERSION;
    row["platform"] = Platform();
    row["params"] = params.dump(-1, ' ', false, Json::error_handler_t::replace);
    return row.dump(-1, ' ', false, Json::error_handler_t::replace);
}
