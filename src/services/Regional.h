#pragma once
// The player's regional settings: the forms of dates and the decimal separator of the
// numbers the game shows. Only those follow the region; flags, scripts and files are read
// and written in the C locale everywhere, so a save moves between machines unchanged.
#include <string>

#include "services/Result.h"

namespace regional {

/// Adopts a locale for dates (the C library's LC_TIME) and for the decimal separator of
/// shown numbers. "" takes the environment's choice (LC_ALL, LC_TIME / LC_NUMERIC, LANG).
/// On failure the previous settings stay.
Status Use(const std::string& name);

/// The decimal separator of the adopted locale ("." in C, "," in de_DE).
const std::string& DecimalSeparator();

/// `value` with `places` decimals and the regional separator ("0,50" in de_DE).
std::string Fixed(double value, int places);

enum class DateOrder { DayFirst, MonthFirst, YearFirst };
/// The order of day, month and year in the adopted locale's short date.
DateOrder ShortDateOrder();

}  // namespace regional
