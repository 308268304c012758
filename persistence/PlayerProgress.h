#pragma once

#include "engine/services/Preferences.h"
#include "persistence/GameClock.h"

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

/// What the game remembers about the player, over the preferences store: typed properties with
/// fixed keys and defaults (each setter writes at once), per-run values, named counters and
/// temporary values, timers and the days since the first start. Main thread.
class PlayerProgress {
public:
    /// A change of progress over several keys, alive for the scope: it lands in the store whole
    /// or not at all; one opened inside another joins it.
    using Batch = Preferences::Batch;

    PlayerProgress(const PlayerProgress&) = delete;
    PlayerProgress& operator=(const PlayerProgress&) = delete;

    // Persisted properties; a getter reads the stored value or the default.
    int level() const;
    void level(int value);
    int globalLevel() const;
    void globalLevel(int value);
    int coins() const;
    /// Never stores fewer than 0 coins.
    void coins(int value);
    /// Adds (or, negative, takes) coins, stopping at 0 and at the largest int instead of wrapping.
    void AddCoins(int amount);
    int bestScores() const;
    /// Keeps the larger of the stored and the new value.
    void bestScores(int value);
    int Skin() const;
    void Skin(int value);
    std::string ShopMask() const;
    void ShopMask(std::string_view value);
    int SkinToOpen() const;
    void SkinToOpen(int value);
    int RewCarCounter() const;
    void RewCarCounter(int value);
    int CarsUnlocked() const;
    void CarsUnlocked(int value);
    int adCounter() const;
    void adCounter(int value);
    bool muteSFX() const;
    void muteSFX(bool value);
    bool muteVibro() const;
    void muteVibro(bool value);
    int stage() const;
    void stage(int value);
    int RewardedCount() const;
    void RewardedCount(int value);
    /// The stage hints shown so far on this install, by name, comma-separated.
    std::string hintsSeen() const;
    void hintsSeen(std::string_view value);

    // In memory only.
    int scores() const { return _scores; }
    void scores(int value) { _scores = value; }
    int restarts() const { return _restarts; }
    void restarts(int value) { _restarts = value; }

    bool SpendCoins(int need);
    int ParamIncInt(std::string_view name, int addValue);
    bool HasParam(std::string_view name) const;
    void SetParam(std::string_view name, int value);
    void SetParam(std::string_view name, float value);
    void SetParam(std::string_view name, std::string_view value);
    void SetParam(std::string_view name, const char* value) { SetParam(name, std::string_view(value)); }
    int GetParamInt(std::string_view name, int defValue) const;
    float GetParamFloat(std::string_view name, float defValue) const;
    std::string GetParamStr(std::string_view name, std::string_view defValue) const;

    void SetTempVar(std::string_view name, std::any v);
    bool HasTempVar(std::string_view name) const;
    /// Empty when absent.
    std::any GetTempVar(std::string_view name) const;
    /// The value when present and an int (a float for the float reader); otherwise the default.
    int GetTempVarInt(std::string_view name, int default_int) const;
    float GetTempVarFloat(std::string_view name, float default_float) const;

    /// Starts or restarts the named timer; it runs out `seconds` from now.
    void SetTimer(std::string_view name, int seconds);
    /// Seconds left on the named timer; negative once it ran out. A timer never set reads as a
    /// fraction of a second below zero.
    float GetTimer(std::string_view name) const;
    bool HasTimer(std::string_view name) const;
    /// Whole days since the first start: 0 on its day, one more at each midnight.
    int DaysFromStart() const;
    /// Reads the first-start day, writing today when there is none (or none that can be read).
    void Load();

protected:
    /// Reads the first-start day.
    PlayerProgress();
    ~PlayerProgress() = default;

private:
    GameClock::TimePoint TimeNow() const { return GameClock::Now(); }
    /// The stored expiry of a timer, or nothing (absent or unreadable).
    std::optional<GameClock::TimePoint> TimerExpiry(std::string_view name) const;

    std::unordered_map<std::string, std::any> _tempVars;
    GameClock::TimePoint _firstStart;
    int _scores = 0;
    int _restarts = 0;
};
