#include "services/Regional.h"

#include <langinfo.h>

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
    // The separator is read with the numeric category switched over for a moment: the C
    // library's number parsing and printing stay in the C locale. (newlocale would do
    // without the switch, but it leaks its search path when LOCPATH is set.)
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, name.c_str()))
        return MakeError("unknown locale \"" + name + "\"", ErrorKind::NotFound);
    const char* radix = std::localeconv()->decimal_point;
    const std::string separator = radix && *radix ? radix : ".";
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!std::setlocale(LC_TIME, name.c_str()))
        return MakeError("unknown locale \"" + name + "\" for dates", ErrorKind::NotFound);
    Separator() = separator;
    return {};
}

const std::string& DecimalSeparator() { return Separator(); }

std::string Fixed(double value, int places) {
    char buf[512];
    // The C locale's printf, whatever the process locale: the separator is put in below.
    const int n = std::snprintf(buf, sizeof buf, "%.*f", places, value);
    std::string text(buf, n > 0 ? std::min<size_t>(size_t(n), sizeof buf - 1) : 0);
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, Separator());
    return text;
}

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
            case '\0':
                return DateOrder::MonthFirst;
            default:
                break;
        }
    }
    return DateOrder::MonthFirst;
}

}  // namespace regional
