#pragma once
// Where the usage counters are sent: the base address (scheme, host, port) that the
// two counting paths are appended to. The app sets it once at start-up from its flag,
// environment or build setting; tests point it at a local server.
#include <string>

/// The base address without a trailing slash (the build's default until set).
std::string UsageServerBase();
void SetUsageServerBase(const std::string& base);
