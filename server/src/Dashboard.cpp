/*
 * Builds the usage page and the login page as HTML strings from the data passed in, keeping no
 * state between calls. RenderPage writes the totals straight from the snapshot and places the
 * chart from RenderChart below them. The chart covers the last kChartDays days up to today,
 * whereas the totals cover whatever the snapshot summed, so the two need not add up to the same
 * numbers.
 */
#include "Dashboard.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "UtcDay.h"

namespace tapvault {

namespace {

// The start and ads classes set both fill and color, so the SVG bars and the HTML totals share one
// colour per event.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    ".totals{display:flex;gap:3em}.total strong{font-size:2em;display:block}"
    ".start{fill:#3b6fd4;color:#3b6fd4}.ads{fill:#e08a1e;color:#e08a1e}"
    "svg text{font-size:11px;fill:#555}";

// Leaves the body element open; each caller appends the closing tags. The title is inserted as it
// is, and both callers pass a literal.
std::string PageHead(const char* title) {
    return std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>") + title +
           "</title><style>" + kStyle + "</style></head><body>\n";
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    // One pass into a new string, so the ampersand of an entity just written is not escaped again:
    // "<b>" becomes "&lt;b&gt;".
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string Dashboard::RenderPage(const CountsSnapshot& counts, std::chrono::sys_days today) {
    std::ostringstream html;
    html << PageHead("Tapvault usage") << "<h1>Tapvault usage</h1>\n"
         << "<div class=\"totals\">"
         << "<div class=\"total start\">Start-ups<strong id=\"total-start\">" << counts.totals.start
         << "</strong></div>"
         << "<div class=\"total ads\">Rewarded ads<strong id=\"total-ads\">" << counts.totals.ads << "</strong></div>"
         << "</div>\n<h2>Last " << kChartDays << " days (UTC)</h2>\n"
         << RenderChart(counts, today) << "\n</body></html>\n";
    return html.str();
}

std::string Dashboard::RenderChart(const CountsSnapshot& counts, std::chrono::sys_days today) {
    std::map<std::string, const DayCounts*> byDay;
    // The pointers refer into counts.days, which the caller keeps alive for the whole call.
    for (const DayCounts& day : counts.days) byDay[day.day] = &day;

    constexpr int kWidth = 760, kHeight = 260, kLeft = 50, kBottom = 40, kTop = 16;
    // Integer division: (760 - 50) / 30 gives slots of 23 pixels, (23 - 4) / 2 gives bars of 9,
    // and the plot is 260 - 40 - 16 = 204 high. The last slot starts at 50 + 29 * 23 = 717, so its
    // bars still fit in the width.
    constexpr int kSlot = (kWidth - kLeft) / kChartDays;
    constexpr int kBar = (kSlot - 4) / 2;
    constexpr int kPlotHeight = kHeight - kBottom - kTop;

    struct Column {
        std::string day;
        std::int64_t start, ads;
    };
    std::vector<Column> columns;
    // Starts at 1 so that the bar heights never divide by zero, even when no day has counts.
    std::int64_t peak = 1;
    // Runs from the oldest day to today. The snapshot omits days without counts, so those become
    // zero columns here and keep their place on the axis.
    for (int i = kChartDays - 1; i >= 0; --i) {
        const std::string day = FormatUtcDay(today - std::chrono::days{i});
        const auto found = byDay.find(day);
        const Column column{day, found == byDay.end() ? 0 : found->second->start,
                            found == byDay.end() ? 0 : found->second->ads};
        peak = std::max({peak, column.start, column.ads});
        columns.push_back(column);
    }

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" role=\"img\" aria-label=\"Start-ups and rewarded ads per day\">\n"
        << "<line x1=\"" << kLeft << "\" y1=\"" << kTop + kPlotHeight << "\" x2=\"" << kWidth << "\" y2=\""
        << kTop + kPlotHeight << "\" stroke=\"#999\"/>\n"
        << "<text x=\"" << kLeft - 6 << "\" y=\"" << kTop + 4 << "\" text-anchor=\"end\">" << peak << "</text>\n"
        << "<text x=\"" << kLeft - 6 << "\" y=\"" << kTop + kPlotHeight << "\" text-anchor=\"end\">0</text>\n";
    auto bar = [&](const char* kind, int x, std::int64_t value, const std::string& day) {
        // Multiplies before dividing to keep the precision: a value of 5 with a peak of 20 gives 5
        // * 204 / 20 = 51 pixels. SVG's y axis points down, so the bar's top is the baseline minus
        // its height.
        const int height = static_cast<int>(value * kPlotHeight / peak);
        svg << "<rect class=\"bar " << kind << "\" x=\"" << x << "\" y=\"" << kTop + kPlotHeight - height
            << "\" width=\"" << kBar << "\" height=\"" << height << "\"><title>" << day << " " << kind << ": " << value
            << "</title></rect>\n";
    };
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int x = kLeft + static_cast<int>(i) * kSlot + 2;
        bar("start", x, columns[i].start, columns[i].day);
        bar("ads", x + kBar, columns[i].ads, columns[i].day);
        // Labels every fifth column and the last one, today; substr(5) drops the year and leaves
        // month and day.
        if (i % 5 == 0 || i + 1 == columns.size()) {
            svg << "<text x=\"" << x + kBar << "\" y=\"" << kTop + kPlotHeight + 16 << "\" text-anchor=\"middle\">"
                << columns[i].day.substr(5) << "</text>\n";
        }
    }
    svg << "<rect class=\"start\" x=\"" << kLeft << "\" y=\"" << kHeight - 14 << "\" width=\"10\" height=\"10\"/>"
        << "<text x=\"" << kLeft + 14 << "\" y=\"" << kHeight - 5 << "\">start-ups</text>"
        << "<rect class=\"ads\" x=\"" << kLeft + 90 << "\" y=\"" << kHeight - 14 << "\" width=\"10\" height=\"10\"/>"
        << "<text x=\"" << kLeft + 104 << "\" y=\"" << kHeight - 5 << "\">rewarded ads</text>\n</svg>";
    return svg.str();
}

std::string Dashboard::RenderLoginPage(const std::string& message) {
    std::string html = PageHead("Tapvault usage: log in") + "<h1>Tapvault usage</h1>\n";
    // The message is plain text, so it is escaped here; callers must not escape it themselves.
    if (!message.empty()) html += "<p id=\"message\">" + EscapeHtml(message) + "</p>\n";
    html +=
        "<form method=\"post\" action=\"/login\">"
        "<label>Admin token <input type=\"password\" name=\"token\" autocomplete=\"current-password\" required>"
        "</label> <button type=\"submit\">Log in</button></form>\n</body></html>\n";
    return html;
}

}  // namespace tapvault
