/*
 * Keeps one process-wide address that starts as the build's default; the setter strips all
 * trailing slashes before storing.
 */
#include "platform/UsageServer.h"

namespace {
std::string& Base() {
    static std::string base = TAPVAULT_USAGE_SERVER;
    return base;
}
}  // namespace

std::string UsageServerBase() { return Base(); }

void SetUsageServerBase(const std::string& base) {
    std::string b = base;
    while (!b.empty() && b.back() == '/') b.pop_back();
    Base() = b;
}
