#pragma once
// Local date-time with 100-nanosecond ticks (tick 0 is midnight, 1 January of year 1),
// time spans, and the injectable clock the game reads "now" from.
#include <cstdint>
#include <optional>
#include <string>

/// A count of ticks for a real number of them: truncated toward zero, NaN is 0, and values
/// beyond the 64-bit range stop at its ends (a plain conversion of those is undefined).
int64_t SaturatingTicks(double ticks);

struct TimeSpan {
    int64_t ticks = 0;  // 100 ns units
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerHour = TicksPerSecond * 3600;
    static TimeSpan FromSeconds(double s) { return {SaturatingTicks(s * double(TicksPerSecond))}; }
    static TimeSpan FromHours(double h) { return {SaturatingTicks(h * double(TicksPerHour))}; }
    double TotalHours() const { return double(ticks) / double(TicksPerHour); }
    double TotalSeconds() const { return double(ticks) / double(TicksPerSecond); }
};

/// A local date and time between 0001-01-01T00:00:00 and 9999-12-31T23:59:59.9999999;
/// moving past either end stops there.
struct DateTime {
    int64_t ticks = 0;  // 100 ns since 0001-01-01T00:00:00, local time
    static constexpr int64_t UnixEpochTicks = 621355968000000000LL;
    static constexpr int64_t MaxTicks = 3155378975999999999LL;

    static DateTime FromUnixSeconds(double localSeconds);
    static DateTime FromCivil(int year, int month, int day, int hour, int minute, int second);
    /// The date if the fields name one (month 1-12, a day of that month, 0-23:0-59:0-60).
    static std::optional<DateTime> FromFields(int year, int month, int day, int hour, int minute, int second);
    double ToUnixSeconds() const { return (double(ticks) - double(UnixEpochTicks)) / double(TimeSpan::TicksPerSecond); }
    DateTime operator+(TimeSpan s) const;
    TimeSpan operator-(DateTime o) const;
    bool operator==(const DateTime&) const = default;

    /// "2026-12-22T21:50:51": the state dump and the settings store. Fractions dropped.
    std::string ToIso8601() const;
    /// The process locale's short date followed by its long time with seconds, as older
    /// versions kept it in the settings ("12/22/26 21:50:51" in the C locale).
    std::string ToRegionalText() const;
    /// Reads a stored date: ISO 8601 first, then the locale's own "%x %X", then day-first,
    /// month-first and year-first numeric forms with two- or four-digit years (a date
    /// that fits both day-first and month-first is read in the locale's order).
    /// nullopt when the text is none of these.
    static std::optional<DateTime> ParseStored(const std::string& text);
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual DateTime Now() = 0;
};

/// The machine's local time.
class SystemClock : public IClock {
public:
    DateTime Now() override;
};

/// A clock that moves only when told (tests and the headless driver).
class ManualClock : public IClock {
public:
    explicit ManualClock(DateTime start) : now_(start) {}
    DateTime Now() override { return now_; }
    void Set(DateTime t) { now_ = t; }
    void Advance(TimeSpan s) { now_ = now_ + s; }  // stops at the ends of the date range

private:
    DateTime now_;
};
