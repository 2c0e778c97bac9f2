/*
 * Runs the server inside the test process and checks its HTTP behaviour: counting, body limits,
 * routing, admin login, throttling and cross-origin headers. A test starts an InProcessServer,
 * asserts that it is running, sends requests, and then usually reads the totals back through
 * countsOf to see which requests were counted. The totals are compared with exact numbers, so a
 * server has to begin with empty counts, and countsOf works only on servers started with kToken.
 * Tests about time replace the server's clock with a variable they move themselves. Tests about
 * shared state put two servers on one database.
 */
#include "UsageServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "InProcessServer.h"
#include "RawHttp.h"

namespace tapvault {
namespace {

using nlohmann::json;
using test::InProcessServer;
using test::RawConnection;
using test::RawStatus;

constexpr const char* kStartPath = "/Tapvault/api/PostStartCount";
constexpr const char* kAdsPath = "/Tapvault/api/PostAdsCount";
constexpr const char* kCountsPath = "/Tapvault/api/Counts";
constexpr const char* kToken = "usage-admin-token-42";

// The largest body the server is expected to accept; the tests probe this size and one byte more.
constexpr std::size_t kMaxBodyBytes = 1024;

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Uses EXPECT because ASSERT can only return from a void function. Without an answer the result is
// null, and a body that is not JSON gives a discarded value instead of an exception, so the
// caller's comparisons fail as well.
json countsOf(const InProcessServer& server) {
    auto client = server.client();
    const auto response = client.Get(kCountsPath, bearer(kToken));
    EXPECT_TRUE(response);
    EXPECT_EQ(response ? response->status : 0, 200);
    return response ? json::parse(response->body, nullptr, false) : json();
}

TEST(UsageServerTest, EachEndpointCountsItsOwnEventAndAnswersNoTotals) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    // Three starts and one ads report, mixed so that a count booked on the wrong event shows up in
    // the totals.
    for (const char* path : {kStartPath, kStartPath, kAdsPath, kStartPath}) {
        const auto response = client.Post(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");
        // The totals sit behind the admin token.
        EXPECT_EQ(response->body, "{\"ok\":true}");
    }
    const json counts = countsOf(server);
    EXPECT_EQ(counts["totals"]["start"], 3);
    EXPECT_EQ(counts["totals"]["ads"], 1);
    ASSERT_EQ(counts["days"].size(), 1u) << counts.dump();
    EXPECT_EQ(counts["days"][0]["start"], 3);
    EXPECT_EQ(counts["days"][0]["ads"], 1);
    // Only the length of the day is checked, which keeps the test independent of today's date.
    EXPECT_EQ(counts["days"][0]["day"].get<std::string>().size(), 10u);
}

TEST(UsageServerTest, BodyIsIgnoredUpToTheLimitAndRefusedAbove) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    struct Case {
        std::size_t bytes;
        int status;
    };
    // The limit is inclusive: 1024 bytes pass and 1025 are refused. The bodies of 0, 16 and 1024
    // bytes make up the three counted starts.
    for (const Case& c :
         {Case{0, 200}, Case{16, 200}, Case{kMaxBodyBytes, 200}, Case{kMaxBodyBytes + 1, 413}, Case{64 * 1024, 413}}) {
        const auto response = client.Post(kStartPath, std::string(c.bytes, 'x'), "text/plain");
        ASSERT_TRUE(response) << c.bytes;
        EXPECT_EQ(response->status, c.status) << c.bytes << " bytes";
    }
    EXPECT_EQ(countsOf(server)["totals"]["start"], 3) << "refused requests must not be counted";
}

std::string chunked(std::size_t bytes) {
    std::string body;
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t chunk = std::min<std::size_t>(left, 500);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk);
        body += size + std::string(chunk, 'x') + "\r\n";
        left -= chunk;
    }
    return body + "0\r\n\r\n";
}

// The game's reports are bare POSTs, possibly without any length header.
TEST(UsageServerTest, BarePostsAndChunkedBodiesAreHandled) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    // Follows the path in the request line, hence the leading space. It leaves out the blank line
    // that ends the headers, so each case can add headers of its own before closing them.
    const std::string head = " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    const std::string chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        std::string request;
        int status;
    };
    // A chunked request does not announce its total size, so the limit can only be applied while
    // the body is read; with 1025 bytes it is crossed in the last data chunk. The cases answered
    // with 200 are three starts and one ads report, which the totals below must match.
    const Case cases[] = {
        {std::string("POST ") + kStartPath + head + "\r\n", 200},
        {std::string("POST ") + kAdsPath + head + "\r\n", 200},
        {std::string("POST ") + kStartPath + head + "Content-Length: 0\r\n\r\n", 200},
        {std::string("POST ") + kStartPath + chunkedHead + chunked(10), 200},
        {std::string("POST ") + kStartPath + chunkedHead + chunked(kMaxBodyBytes + 1), 413},
        {std::string("POST ") + kAdsPath + chunkedHead + chunked(100000), 413},
        {std::string("POST /nope") + head + "\r\n", 404},
        {std::string("POST ") + kCountsPath + head + "\r\n", 405},
        {"NOT HTTP AT ALL\r\n\r\n", 400},
        {std::string("POST ") + kStartPath + head + "Content-Length: x\r\n\r\n", 400},
    };
    // The message is cut to 120 characters because the largest request carries 100000 bytes of
    // body.
    for (const Case& c : cases) EXPECT_EQ(RawStatus(server.port(), c.request), c.status) << c.request.substr(0, 120);
    const json counts = countsOf(server);
    EXPECT_EQ(counts["totals"]["start"], 3);
    EXPECT_EQ(counts["totals"]["ads"], 1);
}

TEST(UsageServerTest, WrongMethodIs405AndUnknownPathIs404) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    struct Case {
        const char* method;
        const char* path;
        int status;
    };
    // Known paths with another method give 405, while anything that is not exactly a known path
    // gives 404: a different letter case or an extra segment is enough.
    const Case cases[] = {
        {"GET", kStartPath, 405},
        {"PUT", kStartPath, 405},
        {"DELETE", kAdsPath, 405},
        {"PATCH", kAdsPath, 405},
        {"GET", kAdsPath, 405},
        {"POST", kCountsPath, 405},
        {"POST", "/Tapvault/api/PostStartcount", 404},
        {"POST", "/Tapvault/api/PostStartCount/x", 404},
        {"POST", "/Tapvault/api/PostOtherCount", 404},
        {"GET", "/favicon.ico", 404},
        {"POST", "/", 404},
    };
    for (const Case& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        const auto response = client.send(request);
        ASSERT_TRUE(response) << c.method << " " << c.path;
        EXPECT_EQ(response->status, c.status) << c.method << " " << c.path;
        // HTTP requires a 405 answer to name the permitted methods in Allow.
        if (c.status == 405) {
            EXPECT_FALSE(response->get_header_value("Allow").empty());
        }
    }
    const json counts = countsOf(server);
    EXPECT_EQ(counts["totals"]["start"], 0);
    EXPECT_EQ(counts["totals"]["ads"], 0);
}

TEST(UsageServerTest, ConcurrentClientsAreAllCounted) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    constexpr int kClients = 16, kRequests = 150;
    std::vector<std::thread> clients;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The index c is captured by value because the loop goes on changing it.
    std::vector<int> okAnswers(kClients, 0);
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto client = server.client();
            client.set_keep_alive(c % 2 == 0);  // half reuse connections, half open one per request
            for (int i = 0; i < kRequests; ++i) {
                const auto response = client.Post(i % 4 == 0 ? kAdsPath : kStartPath);
                if (response && response->status == 200) ++okAnswers[c];
            }
        });
    }
    for (auto& client : clients) client.join();
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(okAnswers[c], kRequests) << "client " << c;
    const json counts = countsOf(server);
    // The ads requests are those where i is a multiple of 4, rounded up: for 150 requests that is
    // 37 + 1 = 38 per client (i = 0, 4, ... 148), so 608 for 16 clients. The remaining 1792 of the
    // 2400 requests are starts.
    EXPECT_EQ(counts["totals"]["ads"], kClients * (kRequests / 4 + (kRequests % 4 ? 1 : 0)));
    EXPECT_EQ(counts["totals"]["start"].get<int>() + counts["totals"]["ads"].get<int>(), kClients * kRequests);
}

TEST(UsageServerTest, AdminRoutesDoNotExistWithoutToken) {
    InProcessServer server;
    ASSERT_TRUE(server.running());
    auto client = server.client();
    // The empty bearer token here and the empty form field below make sure that a server without a
    // token does not accept an empty one as a match.
    for (const char* path : {kCountsPath, "/", "/login"}) {
        const auto response = client.Get(path, bearer(""));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 404) << path;
    }
    const auto login = client.Post("/login", "token=", "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 404);
    const auto count = client.Post(kStartPath);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->status, 200) << "counting works without a token";
}

TEST(UsageServerTest, AdminRoutesNeedTheToken) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    struct Case {
        const char* path;
        httplib::Headers headers;
        int status;
    };
    // No credentials give 401, wrong ones 403. The first bearer value is the real token without
    // its last character, so comparing only a prefix would be caught. The right token under the
    // Basic scheme is refused too. The server runs with its default adminMaxFailures, so the wrong
    // tries listed here must stay below it, or the last two cases would get 429.
    const Case cases[] = {
        {kCountsPath, {}, 401},
        {"/", {}, 401},
        {kCountsPath, bearer("usage-admin-token-4"), 403},
        {"/", bearer("wrong"), 403},
        {kCountsPath, {{"Authorization", std::string("Basic ") + kToken}}, 403},
        {kCountsPath, {{"Cookie", "tapvault_session=forged"}}, 403},
        {kCountsPath, bearer(kToken), 200},
        {"/", bearer(kToken), 200},
    };
    for (const Case& c : cases) {
        const auto response = client.Get(c.path, c.headers);
        ASSERT_TRUE(response) << c.path;
        EXPECT_EQ(response->status, c.status) << c.path << " " << (c.headers.empty() ? "" : c.headers.begin()->second);
        EXPECT_EQ(response->body.find(kToken), std::string::npos);
        if (c.status == 401) {
            EXPECT_EQ(response->get_header_value("WWW-Authenticate"), "Bearer");
        }
    }
}

TEST(UsageServerTest, LoginFormSetsASessionCookieThatOpensTheDashboard) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    // One ads report in advance, so that the dashboard and the counts have a 1 to show.
    ASSERT_TRUE(client.Post(kAdsPath));

    const auto form = client.Get("/");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 401);
    EXPECT_NE(form->body.find("<form method=\"post\" action=\"/login\">"), std::string::npos) << form->body;

    const auto wrong = client.Post("/login", "token=nope", "application/x-www-form-urlencoded");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));

    // The client does not follow redirects by default, so the 303 itself can be checked. That
    // status makes a browser load the target with GET instead of posting the token again.
    const auto right = client.Post("/login", std::string("token=") + kToken, "application/x-www-form-urlencoded");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 303);
    EXPECT_EQ(right->get_header_value("Location"), "/");
    const std::string setCookie = right->get_header_value("Set-Cookie");
    // HttpOnly hides the cookie from page scripts, and SameSite=Strict keeps browsers from sending
    // it with requests coming from other sites.
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("SameSite=Strict"), std::string::npos) << setCookie;
    EXPECT_EQ(setCookie.find(kToken), std::string::npos);
    // A client sends back only the name=value part, which ends at the first semicolon; the
    // attributes after it are meant for the browser.
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));

    const auto page = client.Get("/", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page->body.find("<strong id=\"total-ads\">1</strong>"), std::string::npos) << page->body;
    EXPECT_NE(page->body.find("<svg"), std::string::npos);
    EXPECT_EQ(page->body.find("<script"), std::string::npos);
    for (const char* outside : {"src=", "<link", "@import", "url("}) {
        EXPECT_EQ(page->body.find(outside), std::string::npos) << "the page loads nothing from outside: " << outside;
    }

    // The session cookie comes second here, so the server has to search the whole Cookie header.
    // The same session opens the JSON counts as well as the page.
    const auto counts = client.Get(kCountsPath, {{"Cookie", "theme=dark; " + cookie}});
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->status, 200);
    EXPECT_EQ(json::parse(counts->body)["totals"]["ads"], 1);
}

TEST(UsageServerTest, LockedDatabaseAnswers503AndRecovers) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(server.dbPath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything, so the server
    // can't store the count while this connection holds it. After the ROLLBACK the next report
    // goes through, and the final total of 1 shows that the one answered with 503 was not stored
    // later.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto blocked = client.Post(kStartPath);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->status, 503);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    const auto after = client.Post(kStartPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(countsOf(server)["totals"]["start"], 1);
}

TEST(UsageServerTest, TheTokenInAUrlCountsForNothing) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    // URLs end up in logs and browser history, so a token there is treated as if none had been
    // sent: the two GETs give 401, not 403.
    const std::string query = std::string("?token=") + kToken;
    const auto counts = client.Get(std::string(kCountsPath) + query);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->status, 401);
    const auto page = client.Get("/" + query);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 401);
    // The form body is empty, so the login has no token to check and fails with 403 although the
    // right one is in the query.
    const auto login = client.Post("/login" + query, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 403);
    EXPECT_FALSE(login->has_header("Set-Cookie"));
}

TEST(UsageServerTest, EveryAdminAnswerIsNotStored) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    const auto login = client.Post("/login", std::string("token=") + kToken, "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    const std::string setCookie = login->get_header_value("Set-Cookie");
    const httplib::Headers cookie = {{"Cookie", setCookie.substr(0, setCookie.find(';'))}};
    EXPECT_EQ(login->get_header_value("Cache-Control"), "no-store");
    struct Case {
        const char* method;
        const char* path;
        httplib::Headers headers;
        int status;
    };
    // Covers success, refusal, the login form and a wrong method, because the header must not
    // depend on how the request ends.
    const Case cases[] = {
        {"GET", kCountsPath, bearer(kToken), 200},
        {"GET", kCountsPath, {}, 401},
        {"GET", kCountsPath, bearer("x"), 403},
        {"GET", "/", cookie, 200},
        {"GET", "/", {}, 401},
        {"GET", "/login", {}, 200},
        {"POST", kCountsPath, bearer(kToken), 405},
    };
    for (const Case& c : cases) {
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        request.headers = c.headers;
        const auto response = client.send(request);
        ASSERT_TRUE(response) << c.method << " " << c.path;
        EXPECT_EQ(response->status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(response->get_header_value("Cache-Control"), "no-store") << c.method << " " << c.path;
    }
}

// The sessions and the throttle live in the database: every server on it
// knows a login made on another and the wrong tokens tried there.
TEST(UsageServerTest, SessionsExpireAndAreKnownToEveryServerOnTheDatabase) {
    // Stands in for the server's clock, in seconds. It is atomic because the servers read it on
    // other threads while the test moves it, and it is declared before them because their clock
    // functions hold a reference to it.
    std::atomic<std::int64_t> now{1'700'000'000};
    auto adjust = [&](UsageServerConfig& config) {
        config.clock = [&] { return now.load(); };
        config.sessionLifetime = std::chrono::seconds(600);
    };
    InProcessServer first(kToken, adjust);
    ASSERT_TRUE(first.running());
    InProcessServer second(kToken, adjust, first.dbPath());
    ASSERT_TRUE(second.running()) << second.openError();

    auto login = [&](InProcessServer& server) {
        const auto answer =
            server.client().Post("/login", std::string("token=") + kToken, "application/x-www-form-urlencoded");
        EXPECT_TRUE(answer && answer->status == 303);
        const std::string setCookie = answer ? answer->get_header_value("Set-Cookie") : "";
        EXPECT_NE(setCookie.find("Max-Age=600"), std::string::npos) << setCookie;
        return httplib::Headers{{"Cookie", setCookie.substr(0, setCookie.find(';'))}};
    };
    // Gives 0 when there is no answer, which no expected status equals.
    auto statusOf = [](InProcessServer& server, const httplib::Headers& headers) {
        const auto answer = server.client().Get(kCountsPath, headers);
        return answer ? answer->status : 0;
    };
    const httplib::Headers a = login(first);
    const httplib::Headers b = login(first);
    EXPECT_NE(a.begin()->second, b.begin()->second) << "each login gets its own session";
    EXPECT_EQ(statusOf(first, a), 200);
    EXPECT_EQ(statusOf(second, a), 200);
    // Both sessions began at time 0 of this test and last 600 seconds. At 599 b is still valid, at
    // exactly 600 both are refused. Using b at 599 did not extend it, so the lifetime runs from
    // the login and not from the last request.
    now += 599;
    EXPECT_EQ(statusOf(second, b), 200);
    now += 1;
    EXPECT_EQ(statusOf(first, a), 403) << "the session has expired";
    EXPECT_EQ(statusOf(second, b), 403);
    EXPECT_EQ(statusOf(second, login(second)), 200);
}

TEST(UsageServerTest, WrongTokensAreThrottledPerClientAddress) {
    std::atomic<std::int64_t> now{1'700'000'000};
    auto adjust = [&](UsageServerConfig& config) {
        config.clock = [&] { return now.load(); };
        config.adminMaxFailures = 3;
        config.adminFailureWindow = std::chrono::seconds(60);
        config.trustedProxies = {"127.0.0.1"};
    };
    InProcessServer first(kToken, adjust);
    ASSERT_TRUE(first.running());
    InProcessServer second(kToken, adjust, first.dbPath());
    ASSERT_TRUE(second.running());
    // Behind the trusted proxy (here: loopback) the client is the last
    // address it appended to X-Forwarded-For.
    auto from = [](const std::string& client, const std::string& token) {
        return httplib::Headers{{"Authorization", "Bearer " + token}, {"X-Forwarded-For", "6.6.6.6, " + client}};
    };
    auto statusOf = [](InProcessServer& server, const httplib::Headers& headers) {
        const auto answer = server.client().Get(kCountsPath, headers);
        return answer ? answer->status : 0;
    };
    // The three failures are spread over both servers, so the limit of 3 is reached only if they
    // share one tally. The third wrong token still gets 403; the refusals with 429 begin with the
    // request after it.
    EXPECT_EQ(statusOf(first, from("203.0.113.7", "guess1")), 403);
    EXPECT_EQ(statusOf(second, from("203.0.113.7", "guess2")), 403);
    EXPECT_EQ(statusOf(first, from("203.0.113.7", "guess3")), 403);
    // Now refused before the token is looked at, also the right one, on both servers.
    const auto refused = first.client().Get(kCountsPath, from("203.0.113.7", kToken));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "60");
    EXPECT_EQ(statusOf(second, from("203.0.113.7", kToken)), 429);
    // The login form uses the same tally as the bearer token, so changing the route does not give
    // a client new tries.
    const auto form = second.client().Post("/login", {{"X-Forwarded-For", "203.0.113.7"}},
                                           std::string("token=") + kToken, "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 429);
    EXPECT_FALSE(form->has_header("Set-Cookie"));
    // Another address is not affected.
    EXPECT_EQ(statusOf(first, from("203.0.113.8", kToken)), 200);
    // The clock has stood still until now, which is why Retry-After was the full 60 seconds.
    // Moving it by exactly that much must be enough.
    now += 60;
    EXPECT_EQ(statusOf(second, from("203.0.113.7", kToken)), 200) << "the window is over";
}

TEST(UsageServerTest, AnUntrustedPeerCannotPickItsAddress) {
    std::atomic<std::int64_t> now{1'700'000'000};
    InProcessServer server(kToken, [&](UsageServerConfig& config) {
        // A clock that stands still keeps the failure window from running out, however slowly the
        // test runs.
        config.clock = [&] { return now.load(); };
        config.adminMaxFailures = 2;
    });
    ASSERT_TRUE(server.running());
    auto client = server.client();
    // Without a trusted proxy X-Forwarded-For is ignored: the guesses all
    // come from 127.0.0.1, whatever they claim.
    for (const char* claimed : {"1.1.1.1", "2.2.2.2"}) {
        const auto answer = client.Get(kCountsPath, {{"Authorization", "Bearer nope"}, {"X-Forwarded-For", claimed}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 403);
    }
    // If the claimed addresses were believed, each would have a single failure and this answer
    // would be 403 again. The 429 shows that both earlier guesses were booked on the one real
    // peer.
    const auto refused = client.Get(kCountsPath, {{"Authorization", "Bearer nope"}, {"X-Forwarded-For", "3.3.3.3"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
}

TEST(UsageServerTest, CorsForConfiguredOriginsOnly) {
    InProcessServer server(kToken, [](UsageServerConfig& config) {
        config.corsOrigins = {"https://play.example.com", "https://beta.example.com"};
    });
    ASSERT_TRUE(server.running());
    auto client = server.client();
    struct Case {
        const char* origin;
        bool allowed;
    };
    // The last origin begins with a permitted one, so matching by prefix would let it through.
    for (const Case& c : {Case{"https://play.example.com", true}, Case{"https://beta.example.com", true},
                          Case{"https://evil.example.com", false}, Case{"https://play.example.com.evil", false}}) {
        httplib::Request preflight;
        preflight.method = "OPTIONS";
        preflight.path = kAdsPath;
        preflight.headers = {{"Origin", c.origin},
                             {"Access-Control-Request-Method", "POST"},
                             {"Access-Control-Request-Headers", "content-type"}};
        const auto answer = client.send(preflight);
        ASSERT_TRUE(answer) << c.origin;
        EXPECT_EQ(answer->status, 204) << c.origin;
        // get_header_value gives an empty string for a header that is not there, so "" stands for
        // no permission. The status is 204 either way; only the headers tell the browser whether
        // it may go on.
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Methods"), c.allowed ? "POST" : "") << c.origin;

        const auto count = client.Post(kAdsPath, {{"Origin", c.origin}}, "", "text/plain");
        ASSERT_TRUE(count);
        EXPECT_EQ(count->status, 200);
        EXPECT_EQ(count->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    }
    // One POST for each of the four origins, permitted or not; the preflight requests add nothing.
    EXPECT_EQ(countsOf(server)["totals"]["ads"], 4) << "CORS only decides what a page may read, not what is counted";
    const auto admin = client.Get(
        kCountsPath, {{"Origin", "https://play.example.com"}, {"Authorization", std::string("Bearer ") + kToken}});
    ASSERT_TRUE(admin);
    EXPECT_FALSE(admin->has_header("Access-Control-Allow-Origin")) << "the admin side is never shared";
}

}  // namespace
}  // namespace tapvault
