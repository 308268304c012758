/*
 * Turns one queued line into either a canonical row or a short refusal reason. Check tests size
 * first, then parses, then tests names and types, then values, and leaves at the first failure
 * through Refused. That order carries weight: the value tests read fields with get_ref and get,
 * which throw on a wrong type, so they rely on the type loops having run. The accepted row is
 * rebuilt from the fixed field list rather than copied from the input. Nothing is kept between
 * calls except the limits.
 */
#include "tools/collector/EventSchema.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

bool IsHex(const std::string& text, size_t length) {
    // The length is compared first. Only lowercase digits count, so "AB" is not hex here while
    // "ab" is.
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

/// Names, builds and platforms: short and plain, nothing to escape in a report.
bool IsPlain(const std::string& text, size_t longest, std::string_view extra) {
    // Empty text fails, since all_of alone would accept it. The underscore is always allowed;
    // `extra` adds further characters, as ".-+" does for builds.
    return !text.empty() && text.size() <= longest && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
               extra.find(c) != std::string_view::npos;
    });
}

bool IsColumnNumber(const Json& value) {
    // Null counts as valid because an absent level or stage is itself written out as null.
    if (value.is_null()) return true;
    if (!value.is_number_integer()) return false;
    const auto n = value.get<long long>();
    return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

EventSchema::Checked Refused(const char* reason) {
    EventSchema::Checked out;
    out.reason = reason;
    return out;
}

} // namespace

EventSchema::Checked EventSchema::Check(std::string_view line, int64_t now) const {
    // Tested before parsing, so an oversized line costs no JSON work.
    if (line.size() > m_limits.rowBytes) return Refused("too_long");
    // With `false` as the third argument a syntax error gives a discarded value instead of an
    // exception.
    Json row = Json::parse(line, nullptr, false);
    if (row.is_discarded() || !row.is_object()) return Refused("not_json");
    static constexpr const char* kFields[] = {"event_id", "install_id", "session_id", "seq",
                                              "time",     "sink",       "event",      "level",
                                              "stage",    "build",      "platform",   "params"};
    for (const auto& [name, value] : row.items())
        if (std::find_if(std::begin(kFields), std::end(kFields), [&](const char* f) { return name == f; }) ==
            std::end(kFields))
            return Refused("unknown_field");
    for (const char* name :
         {"event_id", "install_id", "session_id", "sink", "event", "build", "platform", "params"})
        if (!row.contains(name) || !row[name].is_string()) return Refused("missing_or_mistyped");
    // The parser marks a non-negative integer literal as unsigned, so -1 and 1.5 both fail here.
    for (const char* name : {"seq", "time"})
        if (!row.contains(name) || !row[name].is_number_unsigned()) return Refused("missing_or_mistyped");
    for (const char* name : {"level", "stage"})
        if (row.contains(name) && !IsColumnNumber(row[name])) return Refused("missing_or_mistyped");

    const auto& installId = row["install_id"].get_ref<const std::string&>();
    const auto& sessionId = row["session_id"].get_ref<const std::string&>();
    const uint64_t seq = row["seq"].get<uint64_t>();
    if (!IsHex(installId, 32) || !IsHex(sessionId, 16) || seq == 0) return Refused("bad_id");
    // The store keeps one row per event id: an id that is not this row's own would merge it
    // with another event. Builds before the session id joined it wrote "install-seq"; their
    // queued rows still come after an update, and are unique within their install.
    const auto& eventId = row["event_id"].get_ref<const std::string&>();
    // The sequence is compared in plain decimal: for seq 7 the id must end in "-7", and "-07" is
    // refused.
    const std::string seqText = std::to_string(seq);
    if (eventId != installId + "-" + sessionId + "-" + seqText && eventId != installId + "-" + seqText)
        return Refused("bad_id");

    const auto time = row["time"].get<uint64_t>();
    // The first comparison must precede the cast: a value above the int64 maximum would turn
    // negative and slip past the clock test. With now = 1000000 and 3600 seconds allowed, 1003600
    // passes and 1003601 does not.
    if (time > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
        static_cast<int64_t>(time) > now + m_limits.maxAheadSeconds)
        return Refused("clock_ahead");
    if (static_cast<int64_t>(time) < now - m_limits.maxAgeSeconds) return Refused("too_old");

    const auto& sink = row["sink"].get_ref<const std::string&>();
    if (sink != "main" && sink != "engine" && sink != "reporter") return Refused("unknown_sink");
    if (!IsPlain(row["event"].get_ref<const std::string&>(), 64, "")) return Refused("bad_event_name");
    if (!IsPlain(row["build"].get_ref<const std::string&>(), 32, ".-+") ||
        !IsPlain(row["platform"].get_ref<const std::string&>(), 16, ""))
        return Refused("bad_build_or_platform");
    const auto& paramsText = row["params"].get_ref<const std::string&>();
    if (paramsText.size() > m_limits.paramsBytes) return Refused("too_long");
    const Json params = Json::parse(paramsText, nullptr, false);
    if (params.is_discarded() || !params.is_object()) return Refused("bad_params");
    // Fractions, nulls and nested values are refused; an empty object passes.
    for (const auto& [name, value] : params.items())
        if (!IsPlain(name, 64, "") || !(value.is_string() || value.is_number_integer() || value.is_boolean()))
            return Refused("bad_params");

    // One canonical form: the table's columns in its order, absent numbers as nulls.
    Json out = Json::object();
    // `contains` is asked first because operator[] on a missing name would insert it into `row`.
    for (const char* name : kFields)
        out[name] = row.contains(name) ? row[name] : Json(nullptr);
    Checked checked;
    checked.ok = true;
    checked.installId = installId;
    // No indent keeps the row on one line, and newlines inside strings are escaped, so the spool
    // can split rows at '\n'.
    checked.row = out.dump(-1, ' ', false, Json::error_handler_t::strict);
    return checked;
}
