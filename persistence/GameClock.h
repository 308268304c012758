#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// The date and time the progress store counts days and timers on. It never goes back: the latest
/// time seen is remembered in the preferences, so winding the device clock back (to replay a daily
/// reward or skip an advert interval) gains nothing. Dates are written in one fixed English long form,
/// whatever the device's language, so every text written can be read back. Main thread.
class GameClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Source = std::function<TimePoint()>;

    /// The current time: the source's time, or the latest time seen when the source reads earlier.
    static TimePoint Now();
    /// Replaces the system clock (tests); an empty source goes back to the system clock. Also forgets
    /// the latest time held in memory, so the next `Now` starts again from the stored one.
    static void SetSource(Source source);

    /// "Tuesday, 22 December 2026": the local date of `t`, no time.
    static std::string FormatLongDate(TimePoint t);
    /// "Tuesday, 22 December 2026 20:58:46": local date and time of `t`, whole seconds.
    static std::string FormatLongDateTime(TimePoint t);
    /// Reads either form back as local time (a date alone is its midnight); nothing when the text is
    /// not in one of the two forms or names no real day.
    static std::optional<TimePoint> Parse(std::string_view text);
    /// Local midnight at the start of the day of `t`.
    static TimePoint StartOfDay(TimePoint t);
    /// Calendar days from the local day of `from` to the local day of `to`.
    static int CalendarDaysBetween(TimePoint from, TimePoint to);

    /// Preference key of the latest time seen, whole seconds since 1970 as text.
    static constexpr std::string_view kLatestKey = "clock_latest";
};
