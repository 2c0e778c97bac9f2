#pragma once
// Where the usage counters are sent: the base address (scheme, host, port) that the
// two counting paths are appended to. The app sets it once at start-up from its flag,
// environment or build setting; tests point it at a local server.
//
// Reports can be switched off: by the player (the settings menu), by the build
// (TAPVAULT_USAGE_REPORTS_DEFAULT=OFF, for distributions) or for one run (the
// --no-usage-reports flag, an empty or "off" server address). When off, nothing is sent.
#include <string>

/// The base address without a trailing slash (the build's default until set).
std::string UsageServerBase();
void SetUsageServerBase(const std::string& base);

/// True when a report may be sent: the player's choice is on and the run allows it.
bool UsageReportsOn();
/// The player's choice (starts at the build's default).
bool UsageReportsChosen();
void SetUsageReportsChosen(bool on);
/// This run sends nothing whatever the choice (a flag or an address said "off").
void SetUsageReportsBlocked(bool blocked);
bool UsageReportsBlocked();
/// The build's default for the player's choice.
bool UsageReportsBuildDefault();

/// The device-table key of the player's choice (1 on, 0 off).
inline constexpr const char* kUsageReportsKey = "usageReports";
