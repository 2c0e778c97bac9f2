#pragma once
// A non-blocking HTTP client: a request is started, then polled once per frame.
#include <memory>
#include <string>

struct HttpRequestState {
    bool done = false;
    bool networkError = false;  // could not connect, timed out, ...
    long status = 0;            // HTTP status once done (0 on a network error)
    std::string error;          // description for the log when it failed
    bool Failed() const { return networkError || status >= 400; }
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    /// Starts a POST with the given body; the returned state fills in when done.
    virtual std::shared_ptr<const HttpRequestState> Post(const std::string& url, const std::string& body) = 0;
    /// Advances transfers without blocking (called once per frame).
    virtual void Poll() = 0;
};

/// A client with no network: every request fails at once with a network error.
class OfflineHttpClient : public IHttpClient {
public:
    std::shared_ptr<const HttpRequestState> Post(const std::string&, const std::string&) override {
        auto s = std::make_shared<HttpRequestState>();
        s->done = true;
        s->networkError = true;
        s->error = "Cannot connect to destination host";
        return s;
    }
    void Poll() override {}
};
