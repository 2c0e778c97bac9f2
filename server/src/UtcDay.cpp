/*
 * Rounds the system clock down to a whole UTC day and prints days zero-padded, so that four-digit
 * years sort as text in date order.
 */
#include "UtcDay.h"

#include <cstdio>

namespace tapvault {

std::chrono::sys_days CurrentUtcDay() {
    return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
}

std::string FormatUtcDay(std::chrono::sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

}  // namespace tapvault
