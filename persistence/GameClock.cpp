/*
 * Supplies a time that does not step back while the source stays the same, and turns times into a
 * fixed text form and back. Now compares the source's reading with the latest one seen, held in a
 * process-wide state and saved to the preferences in steps. Formatting and parsing share the name
 * tables, so both agree on the spelling. Calendar days are counted from local dates turned into
 * day numbers, not from elapsed seconds.
 */
#include "persistence/GameClock.h"

#include "engine/services/Preferences.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace {
using Clock = std::chrono::system_clock;

// Starts with Sunday because `tm_wday` counts from Sunday as 0; the weekday test in Parse relies
// on the same order.
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
/// The stored latest time is rewritten only when it moved on by this much: every write is a disk sync.
constexpr long long kStoreStepSeconds = 60;

// `latestStored` may trail `latestSeen` by up to 59 seconds, since smaller advances stay in
// memory.
struct ClockState {
    GameClock::Source source;
    long long latestSeen = 0;   ///< seconds since 1970; 0 until read from the store
    long long latestStored = 0; ///< what the store holds
    bool loaded = false;
};
ClockState& State() {
    static ClockState state;
    return state;
}

std::tm LocalTime(GameClock::TimePoint t) {
    std::time_t secs = Clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    return local;
}

// The whole text must be a non-negative number; "12x", "-5" and an empty text all give 0, which
// counts as nothing stored.
long long ParseStoredSeconds(const std::string& text) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0) return 0;
    return v;
}

/// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March here, which puts the leap day last; January and February belong
    // to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970 the shifted year is 1969: era 4, yoe 369, doy 306, doe 135080. 4 * 146097
    // + 135080 is 719468, so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// `month` must be 1 to 12, as it indexes the table unchecked. February has 28 days in 1900 and 29
// in 2000.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Walks a text from left to right, each successful call moving past what it matched. It holds only
// a view, as do the words it hands out, so the text must outlive both.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}
    bool Word(std::string_view& out) {
        size_t start = m_pos;
        while (m_pos < m_text.size() && ((m_text[m_pos] >= 'A' && m_text[m_pos] <= 'Z') ||
                                         (m_text[m_pos] >= 'a' && m_text[m_pos] <= 'z')))
            ++m_pos;
        out = m_text.substr(start, m_pos - start);
        return !out.empty();
    }
    // Stops at `maxDigits` even when more digits follow: with a limit of 4, "20261" gives 2026 and
    // leaves the "1" for the next check to refuse.
    bool Number(int& out, size_t minDigits, size_t maxDigits) {
        size_t start = m_pos;
        while (m_pos < m_text.size() && m_pos - start < maxDigits && m_text[m_pos] >= '0' &&
               m_text[m_pos] <= '9')
            ++m_pos;
        if (m_pos - start < minDigits) return false;
        std::from_chars(m_text.data() + start, m_text.data() + m_pos, out);
        return true;
    }
    bool Literal(std::string_view lit) {
        if (m_text.substr(m_pos, lit.size()) != lit) return false;
        m_pos += lit.size();
        return true;
    }
    bool AtEnd() const { return m_pos == m_text.size(); }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

template <size_t N> int IndexOf(const std::array<const char*, N>& names, std::string_view word) {
    for (size_t i = 0; i < N; ++i) {
        if (word == names[i]) return static_cast<int>(i);
    }
    return -1;
}
} // namespace

GameClock::TimePoint GameClock::Now() {
    ClockState& s = State();
    if (!s.loaded) {
        s.loaded = true;
        s.latestStored = ParseStoredSeconds(Preferences::GetString(kLatestKey, ""));
        s.latestSeen = std::max(s.latestSeen, s.latestStored);
    }
    TimePoint now = s.source ? s.source() : Clock::now();
    long long secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // With 1000 as the latest second seen, a reading of 940 returns 1000 and changes nothing.
    if (secs < s.latestSeen) return TimePoint(std::chrono::seconds(s.latestSeen));
    s.latestSeen = secs;
    // With 1000 stored, 1059 is kept in memory only and 1060 is written.
    if (secs - s.latestStored >= kStoreStepSeconds) {
        s.latestStored = secs;
        Preferences::SetString(kLatestKey, std::to_string(secs));
    }
    return now;
}

// The preference itself is left alone, so a new source that reads earlier than the stored time is
// still held at that time.
void GameClock::SetSource(Source source) {
    ClockState& s = State();
    s.source = std::move(source);
    s.latestSeen = 0;
    s.latestStored = 0;
    s.loaded = false;
}

std::string GameClock::FormatLongDate(TimePoint t) {
    std::tm l = LocalTime(t);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %d", kWeekdays[static_cast<size_t>(l.tm_wday)], l.tm_mday,
                  kMonths[static_cast<size_t>(l.tm_mon)], l.tm_year + 1900);
    return text;
}

std::string GameClock::FormatLongDateTime(TimePoint t) {
    std::tm l = LocalTime(t);
    char text[64];
    // The leading space becomes the separator that Parse expects between year and hour.
    std::snprintf(text, sizeof text, " %02d:%02d:%02d", l.tm_hour, l.tm_min, l.tm_sec);
    return FormatLongDate(t) + text;
}

std::optional<GameClock::TimePoint> GameClock::Parse(std::string_view text) {
    Reader r(text);
    std::string_view weekday, month;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!r.Word(weekday) || IndexOf(kWeekdays, weekday) < 0 || !r.Literal(", ") || !r.Number(day, 1, 2) ||
        !r.Literal(" ") || !r.Word(month) || !r.Literal(" ") || !r.Number(year, 4, 4))
        return std::nullopt;
    int monthIndex = IndexOf(kMonths, month);
    // The month test must come first: an unknown name gives -1, which would make DaysInMonth read
    // before its table.
    if (monthIndex < 0 || day < 1 || year < 1970 || day > DaysInMonth(year, monthIndex + 1))
        return std::nullopt;
    if (!r.AtEnd()) {
        if (!r.Literal(" ") || !r.Number(hour, 2, 2) || !r.Literal(":") || !r.Number(minute, 2, 2) ||
            !r.Literal(":") || !r.Number(second, 2, 2) || !r.AtEnd())
            return std::nullopt;
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    // The weekday is redundant; a text whose weekday does not match its date was not written by us.
    long long days = DaysFromCivil(year, static_cast<unsigned>(monthIndex + 1), static_cast<unsigned>(day));
    // Day 0 was a Thursday, index 4, and (0 + 11) % 7 is 4; day 3 gives 0, a Sunday.
    if (((days % 7) + 11) % 7 != IndexOf(kWeekdays, weekday)) return std::nullopt;

    std::tm l{};
    l.tm_year = year - 1900;
    l.tm_mon = monthIndex;
    l.tm_mday = day;
    l.tm_hour = hour;
    l.tm_min = minute;
    l.tm_sec = second;
    // -1 lets mktime work out whether summer time applies on that date.
    l.tm_isdst = -1;
    std::time_t secs = std::mktime(&l);
    if (secs == static_cast<std::time_t>(-1)) return std::nullopt;
    return Clock::from_time_t(secs);
}

// Resets the local clock fields instead of subtracting 24-hour blocks, because a day on which the
// clocks change is shorter or longer.
GameClock::TimePoint GameClock::StartOfDay(TimePoint t) {
    std::tm l = LocalTime(t);
    l.tm_hour = 0;
    l.tm_min = 0;
    l.tm_sec = 0;
    l.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&l));
}

// From 23:59 to 00:01 the next day is 1, though only two minutes pass. The result is negative when
// `to` falls on an earlier day.
int GameClock::CalendarDaysBetween(TimePoint from, TimePoint to) {
    std::tm a = LocalTime(from);
    std::tm b = LocalTime(to);
    long long da = DaysFromCivil(a.tm_year + 1900, static_cast<unsigned>(a.tm_mon + 1),
                                 static_cast<unsigned>(a.tm_mday));
    long long db = DaysFromCivil(b.tm_year + 1900, static_cast<unsigned>(b.tm_mon + 1),
                                 static_cast<unsigned>(b.tm_mday));
    return static_cast<int>(db - da);
}
