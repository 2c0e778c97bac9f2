#pragma once

#include <sys/types.h>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "TempDir.h"

namespace tapvault::test {

// A headless Chromium driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on fd 3, replies on fd 4, each message
// NUL-terminated JSON). Lets a test type into a real page and read its DOM,
// with cookies handled by the browser itself.
class BrowserSession {
public:
    static std::optional<std::string> findChromium();

    struct StartResult {
        std::unique_ptr<BrowserSession> session;
        std::string error;
    };
    // Starts the browser and opens one page; fails if the browser does not answer.
    static StartResult start(const std::string& chromiumPath);

    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    bool navigate(const std::string& url);
    // Value of a JavaScript expression in the page, if it ran without throwing.
    std::optional<nlohmann::json> evaluate(const std::string& expression);
    // Polls until the expression is true (the page may be navigating meanwhile).
    bool waitUntil(const std::string& expression, std::chrono::milliseconds timeout);

    std::string browserLog() const;

private:
    BrowserSession(pid_t pid, int commandFd, int replyFd, std::unique_ptr<TempDir> profile);

    // Sends one command (to the page when onPage) and waits for its reply.
    std::optional<nlohmann::json> command(const std::string& method, const nlohmann::json& params, bool onPage,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

    pid_t pid_;
    int commandFd_;
    int replyFd_;
    std::unique_ptr<TempDir> profile_;
    std::string pending_;
    std::string pageSession_;
    int nextId_ = 1;
};

}  // namespace tapvault::test
