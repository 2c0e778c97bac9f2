#pragma once
// The HTTP client of the web build: the browser's fetch (emscripten's fetch API). A
// request runs in the browser and fills its state when it ends, so Poll has nothing to
// do; a request that takes longer than the time limit is aborted and counts as a
// network error, as on the desktop.
#include <memory>
#include <string>

#include "services/Http.h"

class WebHttpClient : public IHttpClient {
public:
    struct Limits {
        unsigned totalMs = 15000;
    };
    WebHttpClient() = default;
    explicit WebHttpClient(Limits limits) : limits_(limits) {}
    /// Starts a POST of `body` with no headers of our own (a plain request, which the
    /// server answers across origins when it lists the page's origin).
    std::shared_ptr<const HttpRequestState> Post(const std::string& url, const std::string& body) override;
    void Poll() override {}

private:
    Limits limits_;
};
