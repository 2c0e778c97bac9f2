#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CounterStore.h"
#include "Result.h"

namespace tapvault {

struct UsageServerConfig {
    std::string host = "127.0.0.1";
    int port = 5000;  // 0 picks a free port
    std::optional<std::string> adminToken;
    // Network threads, each with its own event loop; 0 is one per core.
    std::size_t ioThreads = 0;

    // Requests beyond these limits are refused (431 for the header, 413 for
    // the body) and their connection closed.
    std::size_t maxHeaderBytes = 8 * 1024;
    std::size_t maxHeaderFields = 64;
    std::size_t maxBodyBytes = 1024;
    // A request must arrive whole within this time of its first byte.
    std::chrono::milliseconds requestTimeout{10'000};
    // A kept-alive connection without a new request is closed after this.
    std::chrono::milliseconds idleTimeout{5'000};
    // Connections beyond this are answered 503 and closed at once.
    std::size_t maxConnections = 20'000;

    // Origins (e.g. "https://play.example.com") whose pages may post counts.
    std::vector<std::string> corsOrigins;
    // Addresses of proxies whose X-Forwarded-For names the real client.
    std::vector<std::string> trustedProxies;
    std::chrono::seconds sessionLifetime{8 * 3600};
    // After this many wrong tokens from one address within the window, that
    // address is refused (429) until the window ends.
    int adminMaxFailures = 5;
    std::chrono::seconds adminFailureWindow{60};
    // Unix seconds; tests pass their own clock.
    std::function<std::int64_t()> clock;
};

// The HTTP side of the usage counter: the two counting endpoints the game
// posts to, plus the admin JSON, dashboard and login routes.
//
// Event-driven: a few network threads, each running its own event loop over
// many connections; no thread waits on a connection. A count is answered only
// once the store has committed it. Each loop gathers the counts it read in one
// turn into one batch; a thread of its own commits the batches, all those
// queued while it was busy in one transaction, so no loop waits on the
// database. Connection timeouts are deadlines that each loop checks a few
// times a second while it has connections. Admin requests, which block on the
// database, run on two threads of their own.
class UsageServer {
public:
    UsageServer(CounterStore& store, UsageServerConfig config);
    ~UsageServer();
    UsageServer(const UsageServer&) = delete;
    UsageServer& operator=(const UsageServer&) = delete;

    // Opens the listening socket; the port it got.
    Result<int> Bind();
    // Serves until Stop(). Requests already being handled are finished and
    // answered before it returns; idle and half-read connections are closed.
    Status Run();
    // May be called from any thread, also before Run().
    void Stop();

    std::size_t OpenConnections() const;

    class Impl;  // the event loops and connections, in UsageServer.cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tapvault
