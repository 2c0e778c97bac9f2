#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "AdminAuth.h"
#include "CounterStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tapvault {

struct UsageServerConfig {
    std::string host = "127.0.0.1";
    int port = 5000;  // 0 picks a free port
    std::optional<std::string> adminToken;
    // Each open keep-alive connection holds a worker, so this bounds how many
    // clients are served at once; the rest wait in the accept queue.
    std::size_t workerThreads = 128;
};

struct BindResult {
    bool ok = false;
    int port = 0;
    std::string error;
};

// The HTTP side of the usage counter: the two counting endpoints the game
// posts to, plus the admin JSON, dashboard and login routes. Counting goes
// through the CounterStore, which answers only after the count is committed.
class UsageServer {
public:
    static constexpr std::size_t kMaxBodyBytes = 1024;

    UsageServer(CounterStore& store, UsageServerConfig config);
    ~UsageServer();
    UsageServer(const UsageServer&) = delete;
    UsageServer& operator=(const UsageServer&) = delete;

    BindResult bind();
    // Serves until stop(); requests being handled when stop() is called are
    // finished and answered before this returns.
    bool run();
    void stop();

private:
    void installRoutes();
    void handleCount(UsageEvent event, httplib::Response& response);
    void handleCounts(const httplib::Request& request, httplib::Response& response);
    void handleDashboard(const httplib::Request& request, httplib::Response& response);
    void handleLogin(const httplib::Request& request, httplib::Response& response);
    // Fills the response and returns false when the request may not see admin pages.
    bool admit(const httplib::Request& request, httplib::Response& response, bool html);

    CounterStore& store_;
    UsageServerConfig config_;
    AdminAuth auth_;
    class HttpServer;
    std::unique_ptr<HttpServer> http_;
    // httplib ignores stop() until its accept loop runs, so stop() has to
    // know whether run() has begun.
    std::atomic<bool> runStarted_{false};
    std::atomic<bool> runFinished_{false};
    std::atomic<bool> stopRequested_{false};
};

}  // namespace tapvault
