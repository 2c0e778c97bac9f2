#pragma once
// The HTTP client of the desktop build, on libcurl's multi interface: a request is
// handed to curl and advanced by Poll once per frame, so no frame ever waits on the
// network. Every request has a connect and a total time limit, so a server that never
// answers cannot make requests pile up.
#include <memory>
#include <string>
#include <vector>

#include "services/Http.h"

class CurlHttpClient : public IHttpClient {
public:
    struct Limits {
        long connectMs = 5000;
        long totalMs = 15000;
    };
    CurlHttpClient();
    explicit CurlHttpClient(Limits limits);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    /// Starts a POST of `body` (the usage reports send an empty one) with no headers of
    /// our own. A request curl cannot even start completes at once with a network error.
    std::shared_ptr<const HttpRequestState> Post(const std::string& url, const std::string& body) override;
    void Poll() override;
    /// Requests handed to curl and not yet completed.
    size_t InFlight() const { return transfers_.size(); }

private:
    struct Transfer;
    void Finish(void* easy, int result);

    Limits limits_;
    void* multi_ = nullptr;  // CURLM*
    std::vector<std::unique_ptr<Transfer>> transfers_;
};
