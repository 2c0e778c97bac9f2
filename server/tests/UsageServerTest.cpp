#include "UsageServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "InProcessServer.h"

namespace tapvault {
namespace {

using nlohmann::json;
using test::InProcessServer;

constexpr const char* kStartPath = "/Tapvault/api/PostStartCount";
constexpr const char* kAdsPath = "/Tapvault/api/PostAdsCount";
constexpr const char* kCountsPath = "/Tapvault/api/Counts";
constexpr const char* kToken = "usage-admin-token-42";

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

json countsOf(const InProcessServer& server) {
    auto client = server.client();
    const auto response = client.Get(kCountsPath, bearer(kToken));
    EXPECT_TRUE(response);
    EXPECT_EQ(response ? response->status : 0, 200);
    return response ? json::parse(response->body, nullptr, false) : json();
}

TEST(UsageServerTest, EachEndpointCountsItsOwnEventAndAnswersTotals) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    auto client = server.client();
    struct Step {
        const char* path;
        int start, ads;  // totals expected in the answer
    };
    for (const Step& step :
         {Step{kStartPath, 1, 0}, Step{kStartPath, 2, 0}, Step{kAdsPath, 2, 1}, Step{kStartPath, 3, 1}}) {
        const auto response = client.Post(step.path);
        ASSERT_TRUE(response) << step.path;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");
        const json body = json::parse(response->body);
        EXPECT_EQ(body["start"], step.start) << response->body;
        EXPECT_EQ(body["ads"], step.ads) << response->body;
    }
    const json counts = countsOf(server);
    EXPECT_EQ(counts["totals"]["start"], 3);
    EXPECT_EQ(counts["totals"]["ads"], 1);
    ASSERT_EQ(counts["days"].size(), 1u) << counts.dump();
    EXPECT_EQ(counts["days"][0]["start"], 3);
    EXPECT_EQ(counts["days"][0]["ads"], 1);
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
    for (const Case& c : {Case{0, 200}, Case{16, 200}, Case{UsageServer::kMaxBodyBytes, 200},
                          Case{UsageServer::kMaxBodyBytes + 1, 413}, Case{64 * 1024, 413}}) {
        const auto response = client.Post(kStartPath, std::string(c.bytes, 'x'), "text/plain");
        ASSERT_TRUE(response) << c.bytes;
        EXPECT_EQ(response->status, c.status) << c.bytes << " bytes";
    }
    EXPECT_EQ(countsOf(server)["totals"]["start"], 3) << "refused requests must not be counted";
}

// Sends raw request bytes on a fresh connection and returns the status code
// of the answer (0 if none came within a few seconds).
int rawStatus(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[512];
        ssize_t count = 0;
        while (answer.find("\r\n") == std::string::npos && (count = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(fd);
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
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
    const std::string head = " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    const std::string chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        std::string request;
        int status;
    };
    const Case cases[] = {
        {std::string("POST ") + kStartPath + head + "\r\n", 200},
        {std::string("POST ") + kAdsPath + head + "\r\n", 200},
        {std::string("POST ") + kStartPath + head + "Content-Length: 0\r\n\r\n", 200},
        {std::string("POST ") + kStartPath + chunkedHead + chunked(10), 200},
        {std::string("POST ") + kStartPath + chunkedHead + chunked(UsageServer::kMaxBodyBytes + 1), 413},
        {std::string("POST ") + kAdsPath + chunkedHead + chunked(100000), 413},
        {std::string("POST /nope") + head + "\r\n", 404},
        {std::string("POST ") + kCountsPath + head + "\r\n", 405},
    };
    for (const Case& c : cases) EXPECT_EQ(rawStatus(server.port(), c.request), c.status) << c.request.substr(0, 120);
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
    EXPECT_EQ(counts["totals"]["ads"], kClients * (kRequests / 4 + (kRequests % 4 ? 1 : 0)));
    EXPECT_EQ(counts["totals"]["start"].get<int>() + counts["totals"]["ads"].get<int>(), kClients * kRequests);
}

TEST(UsageServerTest, AdminRoutesDoNotExistWithoutToken) {
    InProcessServer server;
    ASSERT_TRUE(server.running());
    auto client = server.client();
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
    ASSERT_TRUE(client.Post(kAdsPath));

    const auto form = client.Get("/");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 401);
    EXPECT_NE(form->body.find("<form method=\"post\" action=\"/login\">"), std::string::npos) << form->body;

    const auto wrong = client.Post("/login", "token=nope", "application/x-www-form-urlencoded");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));

    const auto right = client.Post("/login", std::string("token=") + kToken, "application/x-www-form-urlencoded");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 303);
    EXPECT_EQ(right->get_header_value("Location"), "/");
    const std::string setCookie = right->get_header_value("Set-Cookie");
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("SameSite=Strict"), std::string::npos) << setCookie;
    EXPECT_EQ(setCookie.find(kToken), std::string::npos);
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
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto blocked = client.Post(kStartPath);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->status, 503);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    const auto after = client.Post(kStartPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(json::parse(after->body)["start"], 1);
}

}  // namespace
}  // namespace tapvault
