/*
 * Pins down the HTTP server's limits by talking to a live in-process server over raw sockets. Each
 * test starts its own InProcessServer, so limits adjusted in one test and counts stored in it
 * never reach another. Requests are built as text by Post and sent through RawConnection or
 * RawStatus. Most tests end by asking the server itself, through StoredStarts, how many starts it
 * recorded, which shows that a refused or unfinished request left no trace in the database as well
 * as what the client was told.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "InProcessServer.h"
#include "RawHttp.h"

namespace tapvault {
namespace {

using namespace std::chrono_literals;
using test::InProcessServer;
using test::RawConnection;
using test::RawStatus;

constexpr const char* kToken = "limits-test-token";

// Each entry in extraHeaders must end in its own CRLF, because the last "\r\n" added here is the
// blank line that ends the head. A body is appended by the caller, together with a matching
// Content-Length.
std::string Post(const std::string& path, const std::string& extraHeaders = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

// Reads the total over a separate connection with the admin token. Returns -1 when there is no
// answer or its status is not 200, so a failed query cannot pass for a count of zero.
long StoredStarts(const InProcessServer& server) {
    auto client = server.client();
    const auto answer = client.Get("/Tapvault/api/Counts", {{"Authorization", std::string("Bearer ") + kToken}});
    if (!answer || answer->status != 200) return -1;
    return nlohmann::json::parse(answer->body)["totals"]["start"].get<long>();
}

TEST(HttpLimitsTest, OversizedHeadersAre431AndOversizedBodies413) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    const std::string path = "/Tapvault/api/PostStartCount";
    auto fields = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "X-Field-" + std::to_string(i) + ": v\r\n";
        return text;
    };
    // Host is one field, so 63 more make the 64 allowed.
    const std::string header8k = "X-Pad: " + std::string(8 * 1024 - 200, 'p') + "\r\n";
    struct Case {
        std::string request;
        int status;
    };
    // Limits are tested in pairs, one request just inside and one just outside. The pad field is 7
    // + 7992 + 2 = 8001 bytes, which makes a whole head of 8064 bytes, under 8192; the X-More
    // field adds 310 and takes it to 8374. The last case declares a huge body but sends none of
    // it, so its 413 has to come from the declared length alone.
    const Case cases[] = {
        {Post(path, fields(63)), 200},
        {Post(path, fields(64)), 431},
        {Post(path, header8k), 200},
        {Post(path, header8k + "X-More: " + std::string(300, 'm') + "\r\n"), 431},
        {Post(path, "X-Huge: " + std::string(1 << 20, 'h') + "\r\n"), 431},
        {Post(path, "Content-Length: 1024\r\n") + std::string(1024, 'b'), 200},
        {Post(path, "Content-Length: 1025\r\n") + std::string(1025, 'b'), 413},
        {Post(path, "Content-Length: 99999999\r\n"), 413},
    };
    // RawStatus gives 0 when the request cannot be sent whole, so for the 1 MiB header the server
    // must take in the bytes and still deliver its 431.
    for (const Case& c : cases) EXPECT_EQ(RawStatus(server.port(), c.request), c.status) << c.request.substr(0, 80);
    // The three are the rows above that expect 200: 63 extra fields, the 8001-byte field and the
    // 1024-byte body.
    EXPECT_EQ(StoredStarts(server), 3) << "refused requests are not counted";
}

TEST(HttpLimitsTest, PipelinedRequestsAreAllAnsweredInOrder) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.connected());
    // Counts and unknown paths interleaved, all in one write: the answers'
    // statuses must come back in the same order.
    std::string burst;
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i) {
        // Every third request, i = 2, 5, ... 98, goes to an unknown path. That makes 33 answers of
        // 404 and 67 counts, the total checked at the end. The keep-alive header is needed on each
        // request, since a count otherwise closes the connection and the rest of the burst would
        // go unanswered.
        const bool count = i % 3 != 2;
        burst +=
            Post(count ? "/Tapvault/api/PostStartCount" : "/nope/" + std::to_string(i), "Connection: keep-alive\r\n");
        expected.push_back(count ? 200 : 404);
    }
    ASSERT_TRUE(connection.Send(burst));
    std::vector<int> statuses;
    // Read keeps surplus bytes for the next call, so several answers arriving in one packet are
    // still told apart. If the server closes early, the missing answers come back as status 0 and
    // the comparison fails instead of hanging.
    for (std::size_t i = 0; i < expected.size(); ++i) statuses.push_back(connection.Read().status);
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(StoredStarts(server), 67);
}

TEST(HttpLimitsTest, ACountClosesItsConnectionUnlessAskedToKeepIt) {
    InProcessServer server(kToken);
    ASSERT_TRUE(server.running());
    struct Case {
        std::string headers;
        bool kept;
    };
    const Case cases[] = {
        {"", false},  // the game's own client sends no Connection header
        {"Connection: close\r\n", false},
        {"Connection: keep-alive\r\n", true},
        {"Connection: Keep-Alive\r\n", true},
    };
    for (const Case& c : cases) {
        // The 2 s read timeout also bounds ClosedByServer, which returns false if the connection
        // is still open by then.
        RawConnection connection(server.port(), 2s);
        ASSERT_TRUE(connection.Send(Post("/Tapvault/api/PostAdsCount", c.headers)));
        const RawConnection::Reply reply = connection.Read();
        EXPECT_EQ(reply.status, 200) << c.headers;
        EXPECT_NE(reply.head.find(c.kept ? "Connection: keep-alive" : "Connection: close"), std::string::npos)
            << reply.head;
        if (!c.kept) {
            EXPECT_TRUE(connection.ClosedByServer()) << c.headers;
        } else {
            // The header alone would not prove that the connection was kept, so a second request
            // has to be answered on the same socket.
            ASSERT_TRUE(connection.Send(Post("/Tapvault/api/PostAdsCount", c.headers)));
            EXPECT_EQ(connection.Read().status, 200) << "a kept connection serves the next request";
        }
    }
}

TEST(HttpLimitsTest, SlowRequestsAndIdleConnectionsAreClosed) {
    // The gap of 100 ms between bytes stays below the idle timeout of 300 ms, so only the request
    // timeout of 600 ms can end the slow connection.
    InProcessServer server(kToken, [](UsageServerConfig& config) {
        config.requestTimeout = 600ms;
        config.idleTimeout = 300ms;
    });
    ASSERT_TRUE(server.running());

    // One byte every 100 ms never completes within the request timeout,
    // although the connection is never idle for long.
    RawConnection slow(server.port(), 3s);
    const std::string request = Post("/Tapvault/api/PostStartCount");
    const auto started = std::chrono::steady_clock::now();
    bool sendFailed = false;
    // The last byte is held back, so the request can never become complete and be counted. A send
    // may still succeed just after the server has closed, which is why the loop goes on until one
    // fails or 2 s have passed.
    for (std::size_t i = 0; i < request.size() - 1 && !sendFailed; ++i) {
        sendFailed = !slow.Send(request.substr(i, 1));
        std::this_thread::sleep_for(100ms);
        if (std::chrono::steady_clock::now() - started > 2s) break;
    }
    EXPECT_TRUE(sendFailed || slow.ClosedByServer()) << "a trickling request must be cut off";
    // Had the server left the connection open, ClosedByServer would have waited out its 3 s on top
    // of the 2 s loop and broken this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);

    // A kept-alive connection that sends nothing more is closed after the idle timeout.
    RawConnection idle(server.port(), 3s);
    ASSERT_TRUE(idle.Send(Post("/Tapvault/api/PostStartCount", "Connection: keep-alive\r\n")));
    ASSERT_EQ(idle.Read().status, 200);
    const auto idleSince = std::chrono::steady_clock::now();
    EXPECT_TRUE(idle.ClosedByServer());
    const auto idleFor = std::chrono::steady_clock::now() - idleSince;
    // The lower bound is a little under the configured 300 ms because the client's clock starts
    // only once it has read the answer, later than the server may have begun counting.
    EXPECT_GE(idleFor, 250ms);
    EXPECT_LT(idleFor, 2s);

    // A connection that never sends anything is idle too.
    RawConnection silent(server.port(), 3s);
    EXPECT_TRUE(silent.ClosedByServer());
    EXPECT_EQ(StoredStarts(server), 1);
}

TEST(HttpLimitsTest, ConnectionsBeyondTheLimitAreAnswered503AtOnce) {
    InProcessServer server(kToken, [](UsageServerConfig& config) { config.maxConnections = 3; });
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(held.back()->connected());
    }
    // The three are accepted before the next one arrives.
    for (int i = 0; i < 200 && server.server().OpenConnections() < 3; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server.server().OpenConnections(), 3u);

    RawConnection extra(server.port(), 2s);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(extra.Send(Post("/Tapvault/api/PostStartCount")));
    EXPECT_EQ(extra.Read().status, 503);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_TRUE(extra.ClosedByServer());

    // A held connection still works; once one closes, a new one is served.
    ASSERT_TRUE(held[0]->Send(Post("/Tapvault/api/PostStartCount")));
    EXPECT_EQ(held[0]->Read().status, 200);
    held.clear();
    // The server notices the closed sockets with some delay; a new connection made before then
    // could still be refused with 503.
    for (int i = 0; i < 200 && server.server().OpenConnections() > 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(RawStatus(server.port(), Post("/Tapvault/api/PostStartCount")), 200);
    // One start from the held connection and one from the last request; the request answered 503
    // is not counted.
    EXPECT_EQ(StoredStarts(server), 2);
}

TEST(HttpLimitsTest, StopClosesIdleAndHalfReadConnectionsAtOnce) {
    auto server = std::make_unique<InProcessServer>(kToken);
    ASSERT_TRUE(server->running());
    RawConnection idle(server->port(), 3s);
    RawConnection halfway(server->port(), 3s);
    ASSERT_TRUE(halfway.Send("POST /Tapvault/api/PostStartCount HTTP/1.1\r\nHost:"));
    // Both connections must be in the server's hands before Stop, or the test would not exercise
    // closing them. One has sent nothing, the other a head cut off in the middle of a field.
    for (int i = 0; i < 200 && server->server().OpenConnections() < 2; ++i) std::this_thread::sleep_for(5ms);
    const auto stopping = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 3s) << "stop must not wait for idle clients";
    EXPECT_TRUE(idle.ClosedByServer());
    EXPECT_TRUE(halfway.ClosedByServer());
}

}  // namespace
}  // namespace tapvault
