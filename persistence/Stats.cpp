#include "persistence/Stats.h"

#include "engine/core/Log.h"
#include "engine/services/Preferences.h"
#include "engine/services/RemoteSettings.h"
#include "persistence/RemoteKeys.h"
#include "services/Analytics.h"
#include "ui/UIProc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {
// Kept for the life of the process and never torn down at exit: its destructor would unhook from
// services whose own statics may already be gone.
std::unique_ptr<Stats>& Slot() {
    static auto* instance = new std::unique_ptr<Stats>();
    return *instance;
}

constexpr std::string_view kFirstStartDay = "first_start_day";
const std::string kTimerPrefix = "timer_";

std::string TimerKey(std::string_view name) {
    return kTimerPrefix + std::string(name);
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

void Stats::Reset() {
    Slot().reset();
    RemoteKeys::ForgetReports();
}

Stats::Stats() {
    Load();
    m_remoteListener =
        RemoteSettings::AddCompletedListener([this](bool fromServer, bool changed, int response) {
            RemoteSettingsCompleted(fromServer, changed, response);
        });
}

Stats::~Stats() {
    RemoteSettings::RemoveCompletedListener(m_remoteListener);
}

int Stats::level() const {
    return Preferences::GetInt("curr_level", 1);
}
void Stats::level(int value) {
    Preferences::SetInt("curr_level", value);
}
int Stats::gloabalLevel() const {
    return Preferences::GetInt("global_level", 1);
}
void Stats::gloabalLevel(int value) {
    Preferences::SetInt("global_level", value);
}
int Stats::coins() const {
    return Preferences::GetInt("num_coins2", 0);
}
void Stats::coins(int value) {
    Preferences::SetInt("num_coins2", std::max(0, value));
}
void Stats::AddCoins(int amount) {
    const long long sum = static_cast<long long>(coins()) + amount;
    coins(static_cast<int>(std::clamp<long long>(sum, 0, INT32_MAX)));
}
int Stats::bestScores() const {
    return Preferences::GetInt("best_scores", 0);
}
void Stats::bestScores(int value) {
    if (value > bestScores()) Preferences::SetInt("best_scores", value);
}
int Stats::Skin() const {
    return Preferences::GetInt("skin", 0);
}
void Stats::Skin(int value) {
    Preferences::SetInt("skin", value);
}
std::string Stats::ShopMask() const {
    return Preferences::GetString("shop_mask", "1");
}
void Stats::ShopMask(std::string_view value) {
    Preferences::SetString("shop_mask", value);
}
int Stats::SkinToOpen() const {
    return Preferences::GetInt("skin_to_open", 1);
}
void Stats::SkinToOpen(int value) {
    Preferences::SetInt("skin_to_open", value);
}
int Stats::RewCarCounter() const {
    return Preferences::GetInt("rew_counter", 0);
}
void Stats::RewCarCounter(int value) {
    Preferences::SetInt("rew_counter", value);
}
int Stats::CarsUnlocked() const {
    return Preferences::GetInt("cars_unlocked", 0);
}
void Stats::CarsUnlocked(int value) {
    Preferences::SetInt("cars_unlocked", value);
}
int Stats::adCounter() const {
    return Preferences::GetInt("ad_counter", 0);
}
void Stats::adCounter(int value) {
    Preferences::SetInt("ad_counter", value);
}
bool Stats::muteSFX() const {
    return Preferences::GetInt("sfx_mute", 0) != 0;
}
void Stats::muteSFX(bool value) {
    Preferences::SetInt("sfx_mute", value ? 1 : 0);
}
bool Stats::muteVibro() const {
    return Preferences::GetInt("vibro_mute", 0) != 0;
}
void Stats::muteVibro(bool value) {
    Preferences::SetInt("vibro_mute", value ? 1 : 0);
}
int Stats::stage() const {
    return Preferences::GetInt("curr_stage", 1);
}
void Stats::stage(int value) {
    Preferences::SetInt("curr_stage", value);
}
int Stats::RewardedCount() const {
    return Preferences::GetInt("rewarded_counter", 0);
}
void Stats::RewardedCount(int value) {
    Preferences::SetInt("rewarded_counter", value);
}
std::string Stats::hintsSeen() const {
    return Preferences::GetString("hints_seen", "");
}
void Stats::hintsSeen(std::string_view value) {
    Preferences::SetString("hints_seen", value);
}

bool Stats::SpendCoins(int need) {
    if (coins() < need) return false;
    AddCoins(-std::max(0, need));
    return true;
}

int Stats::ParamIncInt(std::string_view name, int addValue) {
    // Saturates: a counter at the top of the range (an edited save) stays there.
    long long sum = static_cast<long long>(Preferences::GetInt(name, 0)) + addValue;
    int value = static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
    Preferences::SetInt(name, value);
    return value;
}

bool Stats::HasParam(std::string_view name) const {
    return Preferences::HasKey(name);
}
void Stats::SetParam(std::string_view name, int value) {
    Preferences::SetInt(name, value);
}
void Stats::SetParam(std::string_view name, float value) {
    Preferences::SetFloat(name, value);
}
void Stats::SetParam(std::string_view name, std::string_view value) {
    Preferences::SetString(name, value);
}

int Stats::GetParamInt(std::string_view name, int defValue) const {
    return Preferences::HasKey(name) ? Preferences::GetInt(name, defValue) : defValue;
}
float Stats::GetParamFloat(std::string_view name, float defValue) const {
    return Preferences::HasKey(name) ? Preferences::GetFloat(name, defValue) : defValue;
}
std::string Stats::GetParamStr(std::string_view name, std::string_view defValue) const {
    return Preferences::HasKey(name) ? Preferences::GetString(name, defValue) : std::string(defValue);
}

void Stats::SetTempVar(std::string_view name, std::any v) {
    _tempVars[std::string(name)] = std::move(v);
}
bool Stats::HasTempVar(std::string_view name) const {
    return _tempVars.count(std::string(name)) != 0;
}
std::any Stats::GetTempVar(std::string_view name) const {
    auto it = _tempVars.find(std::string(name));
    return it == _tempVars.end() ? std::any() : it->second;
}
int Stats::GetTempVarInt(std::string_view name, int default_int) const {
    auto it = _tempVars.find(std::string(name));
    if (it == _tempVars.end()) return default_int;
    const int* v = std::any_cast<int>(&it->second);
    return v ? *v : default_int;
}
float Stats::GetTempVarFloat(std::string_view name, float default_float) const {
    auto it = _tempVars.find(std::string(name));
    if (it == _tempVars.end()) return default_float;
    const float* v = std::any_cast<float>(&it->second);
    return v ? *v : default_float;
}

int Stats::GetRemoteInt(std::string_view name, int defaultValue) {
    return RemoteKeys::ReadInt(name, defaultValue);
}
float Stats::GetRemoteFloat(std::string_view name, float defaultValue) {
    return RemoteSettings::GetFloat(name, defaultValue);
}
bool Stats::GetRemoteBool(std::string_view name, bool defaultValue) {
    return RemoteKeys::ReadBool(name, defaultValue);
}
std::string Stats::GetRemoteStr(std::string_view name, std::string_view defaultValue) {
    return RemoteKeys::ReadString(name, defaultValue);
}
bool Stats::IsRemoteSettingsUpdated() const {
    return GetTempVarInt("remote_settings_updated", 0) != 0;
}

void Stats::SetTimer(std::string_view name, int seconds) {
    Preferences::SetString(TimerKey(name),
                           GameClock::FormatLongDateTime(TimeNow() + std::chrono::seconds(seconds)));
}

std::optional<GameClock::TimePoint> Stats::TimerExpiry(std::string_view name) const {
    std::string key = TimerKey(name);
    if (!Preferences::HasKey(key)) return std::nullopt;
    std::string text = Preferences::GetString(key, "");
    auto expiry = GameClock::Parse(text);
    if (!expiry)
        Log::Write("Stats: timer \"" + std::string(name) +
                   "\" holds a date that cannot be read; it counts as not set");
    return expiry;
}

float Stats::GetTimer(std::string_view name) const {
    GameClock::TimePoint now = TimeNow();
    // A timer never set reads as "now, in whole seconds": just below zero.
    GameClock::TimePoint expiry =
        TimerExpiry(name).value_or(std::chrono::time_point_cast<std::chrono::seconds>(now));
    return std::chrono::duration<float>(expiry - now).count();
}

bool Stats::HasTimer(std::string_view name) const {
    auto expiry = TimerExpiry(name);
    return expiry && std::chrono::duration<float>(*expiry - TimeNow()).count() > 0;
}

int Stats::DaysFromStart() const {
    return std::max(0, GameClock::CalendarDaysBetween(_firstStart, TimeNow()));
}

void Stats::Load() {
    std::optional<GameClock::TimePoint> first;
    if (Preferences::HasKey(kFirstStartDay)) {
        first = GameClock::Parse(Preferences::GetString(kFirstStartDay, ""));
        if (!first) Log::Write("Stats: the first start day cannot be read; counting days from today");
    }
    if (!first) {
        GameClock::TimePoint now = TimeNow();
        Preferences::SetString(kFirstStartDay, GameClock::FormatLongDate(now));
        first = GameClock::StartOfDay(now);
    }
    _firstStart = GameClock::StartOfDay(*first);
}

void Stats::RemoteSettingsCompleted(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse) {
    // A 200 whose document was rejected keeps the old values: it is not an update.
    if (serverResponse == 200 && wasUpdatedFromServer) SetTempVar("remote_settings_updated", 1);
    if (UIProc* ui = UIProc::Instance()) {
        ui->DebugOut("RemoteSettings COMPLETED ++ !! resp " + std::to_string(serverResponse) + " Updt " +
                     TrueFalse(settingsChanged) + " fromServ" + TrueFalse(wasUpdatedFromServer));
    }
    Analytics::SendEvent("REMOTE_SETTINGS_UPDATED", "from_server", wasUpdatedFromServer, "settings_changed",
                         settingsChanged, "response", serverResponse);
}
