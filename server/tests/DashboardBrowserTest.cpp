/*
 * Drives the dashboard from login form to drawn chart in a real browser and compares what it shows
 * with the JSON API of the same in-process server. Counts are posted first over plain HTTP, so the
 * page has known totals to show. A machine where Chromium is missing or cannot start skips the
 * test instead of failing it.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "BrowserSession.h"
#include "InProcessServer.h"

namespace tapvault {
namespace {

using namespace std::chrono_literals;
using test::BrowserSession;
using test::InProcessServer;

constexpr const char* kToken = "browser-test-token-91c2";

// A real headless Chromium logs in through the form and must show the same
// totals as the JSON API.
TEST(DashboardBrowserTest, LoggedInBrowserShowsTheTotalsTheApiReports) {
    const std::optional<std::string> chromium = BrowserSession::findChromium();
    if (!chromium) GTEST_SKIP() << "chromium is not installed; the dashboard was not checked in a browser";

    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    for (int i = 0; i < 7; ++i) ASSERT_EQ(client.Post("/Tapvault/api/PostStartCount")->status, 200);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(client.Post("/Tapvault/api/PostAdsCount")->status, 200);
    const auto api = client.Get("/Tapvault/api/Counts", {{"Authorization", std::string("Bearer ") + kToken}});
    ASSERT_TRUE(api);
    const nlohmann::json totals = nlohmann::json::parse(api->body)["totals"];
    // Makes sure the API itself is right before the page is measured against it.
    ASSERT_EQ(totals["start"], 7);

    BrowserSession::StartResult started = BrowserSession::start(*chromium);
    if (!started.session) GTEST_SKIP() << "chromium cannot run here: " << started.error;
    BrowserSession& browser = *started.session;

    ASSERT_TRUE(browser.navigate(server.url("/")));
    ASSERT_TRUE(browser.waitUntil("document.readyState === 'complete' && document.forms.length === 1", 15s))
        << "no login form shown";

    // Dumping the token as JSON yields a quoted and escaped JavaScript string. The closing "true"
    // gives the script a plain value to return.
    const std::string login = "document.querySelector('input[name=token]').value = " + nlohmann::json(kToken).dump() +
                              "; document.forms[0].submit(); true";
    ASSERT_TRUE(browser.evaluate(login));
    // The login page is itself complete, so readyState alone could pass before the form's
    // navigation begins. The total-start element tells the new page from the old one.
    ASSERT_TRUE(
        browser.waitUntil("document.readyState === 'complete' && document.getElementById('total-start') !== null", 15s))
        << "the dashboard did not open after login";

    // Collects everything in one evaluation, so all values come from the same state of the page.
    const auto shown = browser.evaluate(
        "JSON.stringify({start: document.getElementById('total-start').textContent,"
        " ads: document.getElementById('total-ads').textContent,"
        " startBars: document.querySelectorAll('svg rect.bar.start').length,"
        " adsBars: document.querySelectorAll('svg rect.bar.ads').length,"
        " tallestBar: Math.max(...[...document.querySelectorAll('svg rect.bar')].map(r => r.height.baseVal.value)),"
        " path: location.pathname, scriptCookies: document.cookie})");
    ASSERT_TRUE(shown && shown->is_string());
    const nlohmann::json page = nlohmann::json::parse(shown->get<std::string>());
    // The page yields text, so the API's numbers are turned into strings first.
    EXPECT_EQ(page["start"], std::to_string(totals["start"].get<int>())) << page.dump();
    EXPECT_EQ(page["ads"], std::to_string(totals["ads"].get<int>())) << page.dump();
    // Both series draw 30 bars although counts were posted only just now, so days without counts
    // have bars too.
    EXPECT_EQ(page["startBars"], 30);
    EXPECT_EQ(page["adsBars"], 30);
    EXPECT_GT(page["tallestBar"].get<double>(), 0.0) << "today's counts should draw a bar";
    EXPECT_EQ(page["path"], "/");
    EXPECT_EQ(page["scriptCookies"], "") << "the session cookie must be HttpOnly";
}

}  // namespace
}  // namespace tapvault
