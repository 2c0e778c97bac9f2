/*
 * Applies a named locale to dates and to the decimal separator only. Use changes the process's
 * LC_TIME, which ShortDateOrder reads, but keeps the separator in a string of its own, so number
 * formatting elsewhere is not affected. Fixed puts that separator in by hand.
 */
#include "platform/Regional.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace regional {
namespace {
std::string& Separator() {
    static std::string separator = ".";
    return separator;
}
}  // namespace

Status Use(const std::string& name) {
    locale_t numeric = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!numeric) return MakeError("unknown locale \"" + name + "\"", ErrorKind::NotFound);
    // Date support is checked before the separator changes, so a failure here leaves the previous
    // one in use.
    if (!std::setlocale(LC_TIME, name.c_str())) {
        freelocale(numeric);
        return MakeError("unknown locale \"" + name + "\" for dates", ErrorKind::NotFound);
    }
    const char* radix = nl_langinfo_l(RADIXCHAR, numeric);
    // Copied before freelocale, because the radix text belongs to the locale object.
    Separator() = radix && *radix ? radix : ".";
    freelocale(numeric);
    return {};
}

const std::string& DecimalSeparator() { return Separator(); }

std::string Fixed(double value, int places) {
    char buf[512];
    // The C locale's printf, whatever the process locale: the separator is put in below.
    const int n = std::snprintf(buf, sizeof buf, "%.*f", places, value);
    // snprintf returns the full length even when it cut the text, so the length is limited to the
    // 511 characters stored.
    std::string text(buf, n > 0 ? std::min<size_t>(size_t(n), sizeof buf - 1) : 0);
    // With "," as separator, 2.5 at two places becomes "2,50"; infinity has no dot and stays as it
    // is.
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, Separator());
    return text;
}

// The first day, month or year field decides: "%d.%m.%Y" gives DayFirst. Other fields, such as a
// weekday, are passed over.
DateOrder ShortDateOrder() {
    const char* format = nl_langinfo(D_FMT);
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') continue;
        ++p;
        while (*p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#' || *p == 'E' || *p == 'O') ++p;
        switch (*p) {
            case 'd':
            case 'e':
                return DateOrder::DayFirst;
            case 'm':
            case 'D':  // %m/%d/%y
                return DateOrder::MonthFirst;
            case 'Y':
            case 'y':
            case 'F':  // %Y-%m-%d
            case 'C':
                return DateOrder::YearFirst;
            // A trailing '%' ends the scan here, before the loop could step past the terminator.
            case '\0':
                return DateOrder::MonthFirst;
            default:
                break;
        }
    }
    return DateOrder::MonthFirst;
}

}  // namespace regional
