#pragma once
// Local date-time with 100-nanosecond ticks (tick 0 is midnight, 1 January of year 1),
// time spans, and the injectable clock the game reads "now" from.
#include <cstdint>
#include <optional>
#include <string>

struct TimeSpan {
    int64_t ticks = 0;  // 100 ns units
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerHour = TicksPerSecond * 3600;
    static TimeSpan FromSeconds(double s) { return {int64_t(s * double(TicksPerSecond))}; }
    static TimeSpan FromHours(double h) { return {int64_t(h * double(TicksPerHour))}; }
    double TotalHours() const { return double(ticks) / double(TicksPerHour); }
    double TotalSeconds() const { return double(ticks) / double(TicksPerSecond); }
};

struct DateTime {
    int64_t ticks = 0;  // 100 ns since 0001-01-01T00:00:00, local time
    static constexpr int64_t UnixEpochTicks = 621355968000000000LL;

    static DateTime FromUnixSeconds(double localSeconds) {
        return {UnixEpochTicks + int64_t(localSeconds * double(TimeSpan::TicksPerSecond))};
    }
    static DateTime FromCivil(int year, int month, int day, int hour, int minute, int second);
    double ToUnixSeconds() const { return double(ticks - UnixEpochTicks) / double(TimeSpan::TicksPerSecond); }
    DateTime operator+(TimeSpan s) const { return {ticks + s.ticks}; }
    TimeSpan operator-(DateTime o) const { return {ticks - o.ticks}; }
    bool operator==(const DateTime&) const = default;

    /// "2026-12-22T21:50:51" (for the state dump).
    std::string ToIso8601() const;
    /// The process locale's short date followed by its long time with seconds, as the
    /// settings store keeps it ("12/22/26 21:50:51" in the C locale). Fractions dropped.
    std::string ToRegionalText() const;
    /// Parses ToRegionalText's form; nullopt when the text is in another format.
    static std::optional<DateTime> ParseRegionalText(const std::string& text);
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
    void Advance(TimeSpan s) { now_ = now_ + s; }

private:
    DateTime now_;
};
