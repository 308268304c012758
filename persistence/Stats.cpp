#include "persistence/Stats.h"

#include "engine/core/Log.h"
#include "engine/services/RemoteSettings.h"
#include "persistence/RemoteKeys.h"
#include "persistence/RemoteValues.h"

#include <memory>

namespace {
// Kept for the life of the process and never torn down at exit: its destructor would unhook from
// services whose own statics may already be gone.
std::unique_ptr<Stats>& Slot() {
    // The pointer's holder is deliberately never deleted; Reset can still destroy the Stats inside
    // it.
    static auto* instance = new std::unique_ptr<Stats>();
    return *instance;
}

Stats::RemoteAnswerListener& AnswerListener() {
    static Stats::RemoteAnswerListener listener = nullptr;
    return listener;
}

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}
} // namespace

Stats& Stats::Instance() {
    auto& slot = Slot();
    if (!slot) {
        // Built before it is published, so a debug line written while loading finds no store yet.
        std::unique_ptr<Stats> s(new Stats());
        slot = std::move(s);
    }
    return *slot;
}

// References obtained from Instance are invalid after this, and the temporary variables are gone.
// The preferences stay, so the next Instance starts with the same progress.
void Stats::Reset() {
    Slot().reset();
    RemoteKeys::ForgetReports();
}

Stats::Stats() {
    m_remoteListener =
        RemoteSettings::AddCompletedListener([this](bool fromServer, bool changed, int response) {
            RemoteSettingsCompleted(fromServer, changed, response);
        });
}

Stats::~Stats() {
    // The listener captured `this`, so it must not outlive the object.
    RemoteSettings::RemoveCompletedListener(m_remoteListener);
}

int Stats::GetRemoteInt(std::string_view name, int defaultValue) {
    return RemoteValues::Int(name, defaultValue);
}
float Stats::GetRemoteFloat(std::string_view name, float defaultValue) {
    return RemoteValues::Float(name, defaultValue);
}
bool Stats::GetRemoteBool(std::string_view name, bool defaultValue) {
    return RemoteValues::Bool(name, defaultValue);
}
std::string Stats::GetRemoteStr(std::string_view name, std::string_view defaultValue) {
    return RemoteValues::String(name, defaultValue);
}
bool Stats::IsRemoteSettingsUpdated() const {
    return GetTempVarInt("remote_settings_updated", 0) != 0;
}

void Stats::RemoteSettingsCompleted(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse) {
    // A 200 whose document was rejected keeps the old values: it is not an update.
    if (serverResponse == 200 && wasUpdatedFromServer) SetTempVar("remote_settings_updated", 1);
    Log::WriteDeveloper("RemoteSettings COMPLETED ++ !! resp " + std::to_string(serverResponse) + " Updt " +
                        TrueFalse(settingsChanged) + " fromServ" + TrueFalse(wasUpdatedFromServer));
    if (RemoteAnswerListener listener = AnswerListener())
        listener(wasUpdatedFromServer, settingsChanged, serverResponse);
}

void Stats::SetRemoteAnswerListener(RemoteAnswerListener listener) {
    AnswerListener() = listener;
}
