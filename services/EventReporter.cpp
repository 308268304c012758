/*
 * Passes events on to the reporter SDK, adding the day count from Stats to those with parameters;
 * an event sent by name alone goes without it.
 */
#include "services/EventReporter.h"

#include "engine/core/Log.h"
#include "persistence/Stats.h"
#include "services/ReporterSdk.h"

REGISTER_TYPE(EventReporter);

void EventReporter::Reflect(TypeBuilder<EventReporter>&) {}

void EventReporter::SendEvent(std::string_view eventName) {
    ReporterSdk::ReportEvent(eventName);
}

void EventReporter::SendEvent(std::string_view eventName, AnalyticsParams parameters) {
    if (!parameters.Add("day", Stats::Instance().DaysFromStart())) {
        Log::Write("EventReporter: event \"" + std::string(eventName) +
                   "\" came with its own \"day\"; it was replaced");
        // Add has refused the name, so Set overwrites the caller's value.
        parameters.Set("day", Stats::Instance().DaysFromStart());
    }
    ReporterSdk::ReportEvent(eventName, parameters.TypedJson());
}
