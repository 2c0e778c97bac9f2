/*
 * Converts between ticks and calendar fields by plain day arithmetic, and writes and parses the
 * text forms. Only SystemClock::Now applies the time zone; the other conversions take ticks as
 * local wall-clock time. Output goes through ToTm, while parsed text and the current time come
 * back through FromCivil.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
// Days since 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day comes last and January and February belong to
    // the year before. 1970-01-01 becomes year 1969, day 306, and the result is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil. Day 0 shifts to 719468, which is era 4, year 369 of that era and month
// index 10: January 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

std::tm ToTm(const DateTime& t) {
    int64_t secs = (t.ticks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
    // Division truncates toward zero, so times before 1970 are rounded down by hand. One tick
    // before the epoch gives second -1, then day -1 with 86399 seconds left, which is 23:59:59.
    if ((t.ticks - DateTime::UnixEpochTicks) % TimeSpan::TicksPerSecond < 0) --secs;
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64_t rem = secs - days * 86400;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = int(rem / 3600);
    tm.tm_min = int(rem % 3600 / 60);
    tm.tm_sec = int(rem % 60);
    // Adding 11 keeps the sum positive for negative days: day -1 gives 10 % 7 = 3, a Wednesday.
    tm.tm_wday = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_isdst = -1;
    return tm;
}
}  // namespace

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
    int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day));
    int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    return {UnixEpochTicks + secs * TimeSpan::TicksPerSecond};
}

std::string DateTime::ToIso8601() const {
    std::tm tm = ToTm(*this);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string DateTime::ToRegionalText() const {
    std::tm tm = ToTm(*this);
    if (tm.tm_year + 1900 < 1000) {
        // strftime's two-digit years cannot round-trip the zero date; write it in full.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
        return buf;
    }
    char buf[128];
    size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
    return std::string(buf, n);
}

std::optional<DateTime> DateTime::ParseRegionalText(const std::string& text) {
    int mo, d, y, h, mi, s;
    char tail;
    int yearStart = 0, yearEnd = 0;
    // Catches the four-digit years that ToRegionalText writes below year 1000. Exactly six
    // conversions means nothing follows the seconds, as %n is not counted; shorter years go on to
    // strptime.
    if (std::sscanf(text.c_str(), "%d/%d/%n%d%n %d:%d:%d%c", &mo, &d, &yearStart, &y, &yearEnd, &h, &mi, &s, &tail) ==
            6 &&
        yearEnd - yearStart == 4) {
        // Second 60 is accepted and rolls into the next minute in FromCivil.
        if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
        return FromCivil(y, mo, d, h, mi, s);
    }
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%x %X", &tm);
    if (!end || *end != '\0') return std::nullopt;
    return FromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DateTime SystemClock::Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&tt, &local);
    // Microseconds within the second, added back as ticks: 250,000 become 2,500,000.
    auto sub = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    DateTime t = DateTime::FromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                     local.tm_sec);
    t.ticks += sub * 10;
    return t;
}
