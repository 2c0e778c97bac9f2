#include "services/Clock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "services/Regional.h"

namespace {
// Days since 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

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

int64_t ClampTicks(int64_t ticks) { return std::clamp<int64_t>(ticks, 0, DateTime::MaxTicks); }

std::tm ToTm(const DateTime& t) {
    const int64_t fromEpoch = ClampTicks(t.ticks) - DateTime::UnixEpochTicks;
    int64_t secs = fromEpoch / TimeSpan::TicksPerSecond;
    if (fromEpoch % TimeSpan::TicksPerSecond < 0) --secs;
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
    tm.tm_wday = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_isdst = -1;
    return tm;
}
}  // namespace

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
    int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day));
    int64_t secs = days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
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

namespace {
// A stored date in the form this version writes: 2026-12-24T05:13:30 (or a space for the T).
std::optional<DateTime> ParseIso(const std::string& t) {
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    auto field = [&](size_t at, size_t n, int& out) {
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!field(0, 4, y) || !field(5, 2, mo) || !field(8, 2, d) || !field(11, 2, h) || !field(14, 2, mi) ||
        !field(17, 2, s))
        return std::nullopt;
    return DateTime::FromFields(y, mo, d, h, mi, s);
}

// The locale's own short date and long time, as older versions wrote them.
std::optional<DateTime> ParseLocaleForm(const std::string& text) {
    std::tm tm{};
    tm.tm_mday = 0;
    const char* end = strptime(text.c_str(), "%x %X", &tm);
    if (!end) return std::nullopt;
    while (*end == ' ') ++end;
    // A four-digit year field also takes two digits ("24/12/26" read as the year 26):
    // such texts are left to the numeric forms, which know two-digit years.
    if (*end != '\0' || tm.tm_mday == 0 || tm.tm_year + 1900 < 1000) return std::nullopt;
    return DateTime::FromFields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// "am"/"pm" (any case, dots allowed) somewhere in a run of non-digits: 1 am, 2 pm, 0 none.
int Meridiem(const std::string& run) {
    std::string letters;
    for (char c : run)
        if (c != '.' && !IsSpace(c)) letters.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (letters == "am") return 1;
    if (letters == "pm") return 2;
    return 0;
}

struct NumericFields {
    std::vector<int> value;
    std::vector<size_t> digits;
    std::vector<std::string> gaps = std::vector<std::string>(1);  // gaps[i] stands before number i; the last after all
};

/// The numbers of the text (at most four digits each) and the text between them.
std::optional<NumericFields> SplitNumbers(const std::string& text) {
    NumericFields f;
    for (size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            f.gaps.back().push_back(text[i++]);
            if (f.gaps.back().size() > 8) return std::nullopt;
            continue;
        }
        size_t j = i;
        int v = 0;
        for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
            if (j - i >= 4) return std::nullopt;
            v = v * 10 + (text[j] - '0');
        }
        f.value.push_back(v);
        f.digits.push_back(j - i);
        f.gaps.emplace_back();
        i = j;
    }
    return f;
}

bool Blank(const std::string& g) { return g.find_first_not_of(" \t") == std::string::npos; }

/// Between the fields: a separator of its own, never nothing and never blanks alone
/// inside the date or the time; the date and the time are apart.
bool SeparatorsFit(const NumericFields& f) {
    for (size_t i = 1; i < 6; ++i)
        if (f.gaps[i].empty() || (Blank(f.gaps[i]) && i != 3)) return false;
    return true;
}

/// 0 for none, 1 am, 2 pm; nullopt when the text around the fields is something else.
std::optional<int> MeridiemAround(const NumericFields& f) {
    int meridiem = 0;
    for (size_t i : {size_t(0), size_t(6)}) {
        const std::string& g = f.gaps[i];
        if (Blank(g)) continue;
        meridiem = Meridiem(g);
        // Text after the seconds may also be a unit mark ("秒"); before the date only blanks.
        if (!meridiem && (i == 0 || g.size() > 3 || static_cast<unsigned char>(g[0]) < 0x80)) return std::nullopt;
    }
    return meridiem;
}

// Any other numeric form: day, month and year in some order, then hours, minutes and
// seconds, with separators of the writer's locale ("24.12.2026 05:13:30", "12/24/26
// 05:13:30 AM", "2026年12月24日 05時13分30秒").
std::optional<DateTime> ParseNumericForm(const std::string& text) {
    const std::optional<NumericFields> split = SplitNumbers(text);
    if (!split || split->value.size() != 6 || !SeparatorsFit(*split)) return std::nullopt;
    const NumericFields& f = *split;
    const std::optional<int> meridiem = MeridiemAround(f);
    if (!meridiem) return std::nullopt;
    int hour = f.value[3];
    if (*meridiem) {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour = hour % 12 + (*meridiem == 2 ? 12 : 0);
    }
    const auto& value = f.value;
    const auto& digits = f.digits;
    if (digits[0] == 4) {
        if (digits[1] > 2 || digits[2] > 2) return std::nullopt;
        return DateTime::FromFields(value[0], value[1], value[2], hour, value[4], value[5]);
    }
    if (digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4)) return std::nullopt;
    const int y = digits[2] == 4 ? value[2] : (value[2] < 69 ? 2000 + value[2] : 1900 + value[2]);
    auto dayFirst = DateTime::FromFields(y, value[1], value[0], hour, value[4], value[5]);
    auto monthFirst = DateTime::FromFields(y, value[0], value[1], hour, value[4], value[5]);
    if (dayFirst && monthFirst)
        return regional::ShortDateOrder() == regional::DateOrder::DayFirst ? dayFirst : monthFirst;
    return dayFirst ? dayFirst : monthFirst;
}
}  // namespace

std::optional<DateTime> DateTime::ParseStored(const std::string& text) {
    if (text.size() > 64) return std::nullopt;
    std::string t = text;
    while (!t.empty() && IsSpace(t.back())) t.pop_back();
    while (!t.empty() && IsSpace(t.front())) t.erase(t.begin());
    if (auto iso = ParseIso(t)) return iso;
    if (auto own = ParseLocaleForm(t)) return own;
    return ParseNumericForm(t);
}

std::optional<DateTime> DateTime::FromFields(int year, int month, int day, int hour, int minute, int second) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return std::nullopt;
    return DateTime{ClampTicks(FromCivil(year, month, day, hour, minute, second).ticks)};
}

DateTime DateTime::FromUnixSeconds(double localSeconds) {
    return DateTime{UnixEpochTicks} + TimeSpan::FromSeconds(localSeconds);
}

DateTime DateTime::operator+(TimeSpan s) const {
    int64_t sum;
    if (__builtin_add_overflow(ClampTicks(ticks), s.ticks, &sum)) sum = s.ticks > 0 ? MaxTicks : 0;
    return {ClampTicks(sum)};
}

TimeSpan DateTime::operator-(DateTime o) const { return {ClampTicks(ticks) - ClampTicks(o.ticks)}; }

int64_t SaturatingTicks(double ticks) {
    if (std::isnan(ticks)) return 0;
    if (ticks >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (ticks <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(ticks);
}

DateTime SystemClock::Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&tt, &local);
    auto sub = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    DateTime t = DateTime::FromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                     local.tm_sec);
    t.ticks += sub * 10;
    return t;
}
