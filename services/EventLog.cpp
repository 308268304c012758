#include "services/EventLog.h"

#include "engine/platform/EventOutbox.h"
#include "persistence/GameClock.h"
#include "services/AnalyticsRow.h"

#include <chrono>

EventLog::EventLog(std::string relativePath)
    : m_file(relativePath), m_sink(std::filesystem::path(relativePath).stem().string()) {}

void EventLog::Append(std::string_view eventName, const nlohmann::ordered_json& params) {
    const GameClock::TimePoint now = GameClock::Now();
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    const uint64_t sequence = EventOutbox::NextSequence();
    std::string id = EventOutbox::EventId(sequence);
    // Queued before the file line: the delivery is what the studio counts.
    if (EventOutbox::IsDelivering())
        EventOutbox::Append(AnalyticsRow::Make(id, sequence, now, m_sink, eventName, params));
    nlohmann::ordered_json line = {
        {"t", seconds}, {"id", std::move(id)}, {"event", eventName}, {"params", params}};
    m_file.Write(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
