#pragma once

#include <chrono>
#include <string>

#include "CounterStore.h"

namespace tapvault {

// Renders the admin pages as self-contained HTML: the totals and an inline
// SVG bar chart of the last days, drawn here so the page needs no scripts,
// fonts or anything else from outside.
class Dashboard {
public:
    static constexpr int kChartDays = 30;

    static std::string RenderPage(const CountsSnapshot& counts, std::chrono::sys_days today);

    // The login form; message (plain text, may be empty) is shown above it.
    static std::string RenderLoginPage(const std::string& message);

private:
    static std::string RenderChart(const CountsSnapshot& counts, std::chrono::sys_days today);
};

}  // namespace tapvault
