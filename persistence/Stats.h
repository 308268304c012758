#pragma once

#include "persistence/PlayerProgress.h"

#include <string>
#include <string_view>

/// The one way in to what the game remembers: the player's progress (`PlayerProgress`, which it
/// is) and the remote values (`RemoteValues`), whose answer it watches. Created on first use and
/// kept for the life of the process. Main thread.
class Stats : public PlayerProgress {
public:
    static Stats& Instance();
    /// Drops the store object; the next `Instance` builds a fresh one (tests, a new data folder).
    static void Reset();
    ~Stats();

    // Remote settings by name, for keys without a reader of their own in `RemoteValues`.
    static int GetRemoteInt(std::string_view name, int defaultValue);
    static float GetRemoteFloat(std::string_view name, float defaultValue);
    static bool GetRemoteBool(std::string_view name, bool defaultValue);
    static std::string GetRemoteStr(std::string_view name, std::string_view defaultValue);
    /// The remote settings were answered with an accepted 200 in this run.
    bool IsRemoteSettingsUpdated() const;

    void RemoteSettingsCompleted(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse);
    /// Told of every remote answer once the store has taken it in (analytics reports it from
    /// above); one listener for the process, kept across `Reset`.
    using RemoteAnswerListener = void (*)(bool wasUpdatedFromServer, bool settingsChanged,
                                          int serverResponse);
    static void SetRemoteAnswerListener(RemoteAnswerListener listener);

private:
    Stats();

    int m_remoteListener = 0;
};
