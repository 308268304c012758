/*
 * Gives each event one clock reading, one sequence number and one id, then uses them for both the
 * delivery row and the local file line, so that the two can be matched. The JSON overload only
 * prepares text and numbers for the other, which does the writing.
 */
#include "services/EventLog.h"

#include "engine/services/EventOutbox.h"
#include "persistence/GameClock.h"
#include "services/AnalyticsRow.h"

#include <chrono>

EventLog::EventLog(std::string relativePath)
    : m_file(relativePath), m_sink(std::filesystem::path(relativePath).stem().string()) {}

void EventLog::Append(std::string_view eventName, const nlohmann::ordered_json& params) {
    using Json = nlohmann::ordered_json;
    Append(eventName, params.dump(-1, ' ', false, Json::error_handler_t::replace),
           AnalyticsRow::WholeNumber(params, "level"), AnalyticsRow::WholeNumber(params, "stage"));
}

void EventLog::Append(std::string_view eventName, std::string_view paramsText, std::optional<long long> level,
                      std::optional<long long> stage) {
    using Json = nlohmann::ordered_json;
    const GameClock::TimePoint now = GameClock::Now();
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    const uint64_t sequence = EventOutbox::NextSequence();
    const std::string id = EventOutbox::EventId(sequence);
    // Queued before the file line: the delivery is what the studio counts.
    if (EventOutbox::IsDelivering())
        EventOutbox::Append(
            AnalyticsRow::Make(id, sequence, now, m_sink, eventName, paramsText, level, stage));
    // Put together by hand: this runs on the main thread for every event.
    m_line.clear();
    m_line += "{\"t\":";
    // The file keeps the fraction of a second that the row drops: 1700000000.25 here is 1700000000
    // there.
    m_line += Json(seconds).dump();
    m_line += ",\"id\":";
    AnalyticsRow::AppendQuoted(m_line, id);
    m_line += ",\"event\":";
    AnalyticsRow::AppendString(m_line, eventName);
    m_line += ",\"params\":";
    // Spliced in raw as a nested object, so the caller's text has to be valid JSON or the whole
    // line is unreadable.
    m_line += paramsText;
    m_line += '}';
    m_file.Write(m_line);
}
