#pragma once

#include <chrono>
#include <string>

namespace tapvault {

// Counts are bucketed by calendar day in UTC so that every server, whatever
// its local time zone, files the same request under the same day.
std::chrono::sys_days CurrentUtcDay();

// "YYYY-MM-DD", the form stored in the database and shown in JSON.
std::string FormatUtcDay(std::chrono::sys_days day);

}  // namespace tapvault
