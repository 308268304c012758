/*
 * Forwards custom events to one event log, made at the first event; an event without parameters is
 * stored with an empty object.
 */
#include "services/EngineAnalytics.h"

#include "services/EventLog.h"

namespace {
EventLog& Events() {
    static EventLog log("analytics/engine.jsonl");
    return log;
}
} // namespace

void EngineAnalytics::CustomEvent(std::string_view eventName) {
    Events().Append(eventName, nlohmann::ordered_json::object());
}

void EngineAnalytics::CustomEvent(std::string_view eventName, const nlohmann::ordered_json& params) {
    Events().Append(eventName, params);
}
