/*
 * The game's events fan out here: a plain event passes straight to both services, while one with
 * parameters first gains the day count from Stats and is then rendered twice, as text pairs and as
 * typed JSON. The component's start sets up the SDKs, and a static initialiser hooks the remote
 * settings answer so that it becomes an event as well.
 */
#include "services/Analytics.h"

#include "engine/core/Log.h"
#include "persistence/CoreConfig.h"
#include "persistence/Stats.h"
#include "services/AnalyticsSdk.h"
#include "services/AttributionSdk.h"
#include "services/EngineAnalytics.h"

REGISTER_TYPE(Analytics);

namespace {
void ReportRemoteAnswer(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse) {
    Analytics::SendEvent("REMOTE_SETTINGS_UPDATED", "from_server", wasUpdatedFromServer, "settings_changed",
                         settingsChanged, "response", serverResponse);
}
// Before any store can hear an answer: the progress store lies below analytics and only signals.
const bool kReportsRemoteAnswers = (Stats::SetRemoteAnswerListener(&ReportRemoteAnswer), true);
} // namespace

void Analytics::Reflect(TypeBuilder<Analytics>&) {}

void Analytics::Start() {
    Initialize();
}

void Analytics::Initialize() {
    // The flag covers only the analytics SDK; the attribution calls below stand outside it and
    // repeat, with key and app id handed over before Init.
    if (!_isInitialized) {
        _isInitialized = true;
        AnalyticsSdk::Start({.crashReporting = true, .logging = true, .logLevel = 2},
                            CoreConfig::AnalyticsKeyAndroid());
    }
    AttributionSdk::SetDevKey(CoreConfig::AttributionDevKey());
    AttributionSdk::SetAppId(CoreConfig::BundleAndroid());
    AttributionSdk::Init(kAttributionCallbackObject);
}

void Analytics::SendEvent(std::string_view eventName) {
    AnalyticsSdk::LogEvent(eventName);
    EngineAnalytics::CustomEvent(eventName);
}

void Analytics::SendEvent(std::string_view eventName, AnalyticsParams parameters) {
    // A caller's own "day" would be wrong or stale; the event still goes out with the real one.
    if (!parameters.Add("day", Stats::Instance().DaysFromStart())) {
        Log::Write("Analytics: event \"" + std::string(eventName) +
                   "\" came with its own \"day\"; it was replaced");
        // Add left the caller's entry as it was, so the value has to be overwritten here or both
        // services would get it.
        parameters.Set("day", Stats::Instance().DaysFromStart());
    }
    std::vector<std::pair<std::string, std::string>> text;
    text.reserve(parameters.Size());
    for (const auto& [name, value] : parameters.Entries())
        text.emplace_back(name, value.Text());
    AnalyticsSdk::LogEvent(eventName, text);
    EngineAnalytics::CustomEvent(eventName, parameters.TypedJson());
}
