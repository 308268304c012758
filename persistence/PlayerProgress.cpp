/*
 * Keeps the player's progress under separate keys in the preferences store and asks the store on
 * every property read, so no second copy has to be kept in step. Temporary variables, scores,
 * restarts and the first-start day are held in the object itself. Timers are stored as the text of
 * their expiry time and compared with GameClock. Construction runs Load, which settles the day
 * that DaysFromStart counts from.
 */
#include "persistence/PlayerProgress.h"

#include "engine/core/Log.h"
#include "engine/services/Preferences.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::string_view kFirstStartDay = "first_start_day";
// Keeps timers apart from the named counters: a timer "x" lives under "timer_x", a counter "x"
// under "x".
const std::string kTimerPrefix = "timer_";

std::string TimerKey(std::string_view name) {
    return kTimerPrefix + std::string(name);
}
} // namespace

PlayerProgress::PlayerProgress() {
    Load();
}

// Levels and stages start at 1 on a new install, while coins and counters start at 0.
int PlayerProgress::level() const {
    return Preferences::GetInt("curr_level", 1);
}
void PlayerProgress::level(int value) {
    Preferences::SetInt("curr_level", value);
}
int PlayerProgress::globalLevel() const {
    return Preferences::GetInt("global_level", 1);
}
void PlayerProgress::globalLevel(int value) {
    Preferences::SetInt("global_level", value);
}
int PlayerProgress::coins() const {
    return Preferences::GetInt("num_coins2", 0);
}
void PlayerProgress::coins(int value) {
    Preferences::SetInt("num_coins2", std::max(0, value));
}
void PlayerProgress::AddCoins(int amount) {
    // Added in 64 bits so the sum cannot overflow before it is clamped: 10 coins and -25 give 0,
    // and 2147483647 and 1 stay at 2147483647.
    const long long sum = static_cast<long long>(coins()) + amount;
    coins(static_cast<int>(std::clamp<long long>(sum, 0, INT32_MAX)));
}
int PlayerProgress::bestScores() const {
    return Preferences::GetInt("best_scores", 0);
}
// An equal or lower score causes no write at all.
void PlayerProgress::bestScores(int value) {
    if (value > bestScores()) Preferences::SetInt("best_scores", value);
}
int PlayerProgress::Skin() const {
    return Preferences::GetInt("skin", 0);
}
void PlayerProgress::Skin(int value) {
    Preferences::SetInt("skin", value);
}
std::string PlayerProgress::ShopMask() const {
    return Preferences::GetString("shop_mask", "1");
}
void PlayerProgress::ShopMask(std::string_view value) {
    Preferences::SetString("shop_mask", value);
}
int PlayerProgress::SkinToOpen() const {
    return Preferences::GetInt("skin_to_open", 1);
}
void PlayerProgress::SkinToOpen(int value) {
    Preferences::SetInt("skin_to_open", value);
}
int PlayerProgress::RewCarCounter() const {
    return Preferences::GetInt("rew_counter", 0);
}
void PlayerProgress::RewCarCounter(int value) {
    Preferences::SetInt("rew_counter", value);
}
int PlayerProgress::CarsUnlocked() const {
    return Preferences::GetInt("cars_unlocked", 0);
}
void PlayerProgress::CarsUnlocked(int value) {
    Preferences::SetInt("cars_unlocked", value);
}
int PlayerProgress::adCounter() const {
    return Preferences::GetInt("ad_counter", 0);
}
void PlayerProgress::adCounter(int value) {
    Preferences::SetInt("ad_counter", value);
}
// Stored as 0 or 1; any other non-zero number also reads as muted.
bool PlayerProgress::muteSFX() const {
    return Preferences::GetInt("sfx_mute", 0) != 0;
}
void PlayerProgress::muteSFX(bool value) {
    Preferences::SetInt("sfx_mute", value ? 1 : 0);
}
bool PlayerProgress::muteVibro() const {
    return Preferences::GetInt("vibro_mute", 0) != 0;
}
void PlayerProgress::muteVibro(bool value) {
    Preferences::SetInt("vibro_mute", value ? 1 : 0);
}
int PlayerProgress::stage() const {
    return Preferences::GetInt("curr_stage", 1);
}
void PlayerProgress::stage(int value) {
    Preferences::SetInt("curr_stage", value);
}
int PlayerProgress::RewardedCount() const {
    return Preferences::GetInt("rewarded_counter", 0);
}
void PlayerProgress::RewardedCount(int value) {
    Preferences::SetInt("rewarded_counter", value);
}
std::string PlayerProgress::hintsSeen() const {
    return Preferences::GetString("hints_seen", "");
}
void PlayerProgress::hintsSeen(std::string_view value) {
    Preferences::SetString("hints_seen", value);
}

// Takes the full price or nothing: with 30 coins, a need of 50 returns false and leaves 30, while
// a need of 30 returns true and leaves 0.
bool PlayerProgress::SpendCoins(int need) {
    if (coins() < need) return false;
    // A negative need can pass the test above; it is raised to 0 so that spending does not add
    // coins.
    AddCoins(-std::max(0, need));
    return true;
}

// Returns the new value. A counter never written starts from 0, so adding 1 the first time returns
// 1.
int PlayerProgress::ParamIncInt(std::string_view name, int addValue) {
    // Saturates: a counter at the top of the range (an edited save) stays there.
    long long sum = static_cast<long long>(Preferences::GetInt(name, 0)) + addValue;
    int value = static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
    Preferences::SetInt(name, value);
    return value;
}

bool PlayerProgress::HasParam(std::string_view name) const {
    return Preferences::HasKey(name);
}
// The name is used as the key without a prefix, so a name such as "skin" would overwrite the
// property of that key.
void PlayerProgress::SetParam(std::string_view name, int value) {
    Preferences::SetInt(name, value);
}
void PlayerProgress::SetParam(std::string_view name, float value) {
    Preferences::SetFloat(name, value);
}
void PlayerProgress::SetParam(std::string_view name, std::string_view value) {
    Preferences::SetString(name, value);
}

int PlayerProgress::GetParamInt(std::string_view name, int defValue) const {
    return Preferences::HasKey(name) ? Preferences::GetInt(name, defValue) : defValue;
}
float PlayerProgress::GetParamFloat(std::string_view name, float defValue) const {
    return Preferences::HasKey(name) ? Preferences::GetFloat(name, defValue) : defValue;
}
std::string PlayerProgress::GetParamStr(std::string_view name, std::string_view defValue) const {
    return Preferences::HasKey(name) ? Preferences::GetString(name, defValue) : std::string(defValue);
}

// Replaces an earlier value together with its type, which decides which typed reader can see it.
void PlayerProgress::SetTempVar(std::string_view name, std::any v) {
    _tempVars[std::string(name)] = std::move(v);
}
bool PlayerProgress::HasTempVar(std::string_view name) const {
    return _tempVars.count(std::string(name)) != 0;
}
std::any PlayerProgress::GetTempVar(std::string_view name) const {
    auto it = _tempVars.find(std::string(name));
    return it == _tempVars.end() ? std::any() : it->second;
}
int PlayerProgress::GetTempVarInt(std::string_view name, int default_int) const {
    auto it = _tempVars.find(std::string(name));
    if (it == _tempVars.end()) return default_int;
    // The pointer form of `any_cast` gives null on another type instead of throwing. Nothing is
    // converted: a stored 2.0f reads here as the default.
    const int* v = std::any_cast<int>(&it->second);
    return v ? *v : default_int;
}
float PlayerProgress::GetTempVarFloat(std::string_view name, float default_float) const {
    auto it = _tempVars.find(std::string(name));
    if (it == _tempVars.end()) return default_float;
    const float* v = std::any_cast<float>(&it->second);
    return v ? *v : default_float;
}

// Storing the moment of expiry lets the timer run on while the game is closed. The text has whole
// seconds only: 10 seconds set at 12:00:00.7 run out at 12:00:10, so 9.3 are left at first.
void PlayerProgress::SetTimer(std::string_view name, int seconds) {
    Preferences::SetString(TimerKey(name),
                           GameClock::FormatLongDateTime(TimeNow() + std::chrono::seconds(seconds)));
}

// An absent timer is normal and gives nothing silently; an unreadable one gives the same result
// but is logged at each lookup.
std::optional<GameClock::TimePoint> PlayerProgress::TimerExpiry(std::string_view name) const {
    std::string key = TimerKey(name);
    if (!Preferences::HasKey(key)) return std::nullopt;
    std::string text = Preferences::GetString(key, "");
    auto expiry = GameClock::Parse(text);
    if (!expiry)
        Log::Write("Stats: timer \"" + std::string(name) +
                   "\" holds a date that cannot be read; it counts as not set");
    return expiry;
}

float PlayerProgress::GetTimer(std::string_view name) const {
    // Read once, so the fallback expiry and the subtraction use the same moment. At 12:00:00.7 a
    // timer never set gives -0.7.
    GameClock::TimePoint now = TimeNow();
    // A timer never set reads as "now, in whole seconds": just below zero.
    GameClock::TimePoint expiry =
        TimerExpiry(name).value_or(std::chrono::time_point_cast<std::chrono::seconds>(now));
    return std::chrono::duration<float>(expiry - now).count();
}

// A timer that expires exactly now counts as run out. Its key stays in the store until the timer
// is set again.
bool PlayerProgress::HasTimer(std::string_view name) const {
    auto expiry = TimerExpiry(name);
    return expiry && std::chrono::duration<float>(*expiry - TimeNow()).count() > 0;
}

int PlayerProgress::DaysFromStart() const {
    // A first day later than today counts as 0 rather than as a negative number of days.
    return std::max(0, GameClock::CalendarDaysBetween(_firstStart, TimeNow()));
}

void PlayerProgress::Load() {
    std::optional<GameClock::TimePoint> first;
    if (Preferences::HasKey(kFirstStartDay)) {
        first = GameClock::Parse(Preferences::GetString(kFirstStartDay, ""));
        if (!first) Log::Write("Stats: the first start day cannot be read; counting days from today");
    }
    if (!first) {
        GameClock::TimePoint now = TimeNow();
        // Overwrites an unreadable text as well, so later loads count from this day instead of
        // starting over each time.
        Preferences::SetString(kFirstStartDay, GameClock::FormatLongDate(now));
        first = GameClock::StartOfDay(now);
    }
    // Cuts a stored text that also holds a time of day back to its midnight.
    _firstStart = GameClock::StartOfDay(*first);
}
