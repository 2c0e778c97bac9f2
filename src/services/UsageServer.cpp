/*
 * Keeps the server address and two separate switches in one state shared by the whole process. A
 * report may go out only when the choice is on and the block is off, so lifting a block brings the
 * earlier choice back unchanged.
 */
#include "services/UsageServer.h"

#ifndef TAPVAULT_USAGE_REPORTS_DEFAULT
#define TAPVAULT_USAGE_REPORTS_DEFAULT 1
#endif

namespace {
struct UsageState {
    std::string base = TAPVAULT_USAGE_SERVER;
    bool chosen = TAPVAULT_USAGE_REPORTS_DEFAULT != 0;
    bool blocked = false;
};
UsageState& State() {
    static UsageState s;
    return s;
}
}  // namespace

std::string UsageServerBase() { return State().base; }

void SetUsageServerBase(const std::string& base) {
    std::string b = base;
    while (!b.empty() && b.back() == '/') b.pop_back();
    State().base = b;
}

bool UsageReportsOn() { return State().chosen && !State().blocked; }
bool UsageReportsChosen() { return State().chosen; }
void SetUsageReportsChosen(bool on) { State().chosen = on; }
void SetUsageReportsBlocked(bool blocked) { State().blocked = blocked; }
bool UsageReportsBlocked() { return State().blocked; }
bool UsageReportsBuildDefault() { return TAPVAULT_USAGE_REPORTS_DEFAULT != 0; }
