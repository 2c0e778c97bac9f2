#include "services/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

struct CurlHttpClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;  // curl reads the body from here until the transfer ends
    std::shared_ptr<HttpRequestState> state;
};

namespace {
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The answer's body is never read; curl still needs somewhere to put it.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

std::shared_ptr<HttpRequestState> FailedAtOnce(const std::string& why) {
    auto s = std::make_shared<HttpRequestState>();
    s->done = true;
    s->networkError = true;
    s->error = why;
    return s;
}
}  // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Limits{}) {}

CurlHttpClient::CurlHttpClient(Limits limits) : limits_(limits) {
    GlobalInitOnce();
    multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
    auto* multi = static_cast<CURLM*>(multi_);
    for (auto& t : transfers_) {
        if (multi) curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
    }
    if (multi) curl_multi_cleanup(multi);
}

std::shared_ptr<const HttpRequestState> CurlHttpClient::Post(const std::string& url, const std::string& body) {
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi) return FailedAtOnce("The HTTP client could not be initialised");
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy) return FailedAtOnce("The HTTP client could not be initialised");
    t->body = body;
    t->state = std::make_shared<HttpRequestState>();
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
    // curl would add a form content type and, for large bodies, "Expect:"; the game
    // sends no headers of its own, so both are switched off.
    t->headers = curl_slist_append(t->headers, "Content-Type:");
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalMs);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        curl_easy_cleanup(e);
        curl_slist_free_all(t->headers);
        return FailedAtOnce("The request could not be started");
    }
    std::shared_ptr<const HttpRequestState> state = t->state;
    transfers_.push_back(std::move(t));
    return state;
}

void CurlHttpClient::Poll() {
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi || transfers_.empty()) return;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) Finish(m->easy_handle, int(m->data.result));
}

void CurlHttpClient::Finish(void* easyHandle, int result) {
    CURL* easy = static_cast<CURL*>(easyHandle);
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](auto& t) { return t->easy == easy; });
    if (it == transfers_.end()) return;
    Transfer& t = **it;
    HttpRequestState& s = *t.state;
    if (result != CURLE_OK) {
        s.networkError = true;
        s.error = curl_easy_strerror(CURLcode(result));
    } else {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        s.status = code;
        if (code >= 400) s.error = "HTTP " + std::to_string(code);
    }
    s.done = true;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(t.headers);
    transfers_.erase(it);
}
