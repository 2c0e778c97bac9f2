/*
 * Sends POST requests through libcurl without waiting on the network. The first Post loads the
 * library and creates the multi handle; an accepted request then lives as a Transfer in transfers_
 * until Poll sees it end and Finish fills in the shared state and frees its curl handle. The
 * caller watches the done flag of the state Post returned, which for an accepted request turns
 * true only inside Poll. No lock guards the members, so calls on one client must not overlap.
 */
#include "services/CurlHttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

// Everything curl needs for one request. It is held by unique_ptr so that body keeps its address
// when transfers_ grows. It has no destructor of its own, so whoever drops one must first release
// easy and headers.
struct CurlHttpClient::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;  // curl reads the body from here until the transfer ends
    std::shared_ptr<HttpRequestState> state;
};

namespace {
// libcurl and the thirty-odd libraries it brings (TLS, HTTP/2, Kerberos, LDAP) are
// loaded on the first request, not at start: the window opens without them, and a
// player who switched usage reports off never loads them at all.
struct CurlApi {
    bool loaded = false;
    std::string error;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

template <typename F>
bool Bind(void* lib, const char* name, F& into) {
    into = reinterpret_cast<F>(dlsym(lib, name));
    return into != nullptr;
}

// Loads the library once and returns the same table from then on. A failed load also counts as
// done: it is not tried again, and every later Post completes at once with the stored error.
const CurlApi& Curl() {
    static CurlApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            api.error = std::string("libcurl could not be loaded: ") + (why ? why : "unknown error");
            return;
        }
        bool all =
            Bind(lib, "curl_global_init", api.global_init) && Bind(lib, "curl_multi_init", api.multi_init) &&
            Bind(lib, "curl_multi_cleanup", api.multi_cleanup) &&
            Bind(lib, "curl_multi_add_handle", api.multi_add_handle) &&
            Bind(lib, "curl_multi_remove_handle", api.multi_remove_handle) &&
            Bind(lib, "curl_multi_perform", api.multi_perform) &&
            Bind(lib, "curl_multi_info_read", api.multi_info_read) && Bind(lib, "curl_easy_init", api.easy_init) &&
            Bind(lib, "curl_easy_cleanup", api.easy_cleanup) && Bind(lib, "curl_easy_setopt", api.easy_setopt) &&
            Bind(lib, "curl_easy_getinfo", api.easy_getinfo) && Bind(lib, "curl_easy_strerror", api.easy_strerror) &&
            Bind(lib, "curl_slist_append", api.slist_append) && Bind(lib, "curl_slist_free_all", api.slist_free_all);
        if (!all) {
            api.error = "libcurl lacks a function the game needs";
            return;  // the library stays loaded: a half-bound table is never used
        }
        // curl's global setup has to come before any handle is created, so loaded turns true only
        // after it.
        api.global_init(CURL_GLOBAL_DEFAULT);
        api.loaded = true;
    });
    return api;
}

// The answer's body is never read; curl still needs somewhere to put it.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// Gives a request that never started the same shape as a finished one, so callers need only watch
// done. No Transfer is stored, so InFlight does not count it.
std::shared_ptr<HttpRequestState> FailedAtOnce(const std::string& why) {
    auto s = std::make_shared<HttpRequestState>();
    s->done = true;
    s->networkError = true;
    s->error = why;
    return s;
}
}  // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Limits{}) {}

CurlHttpClient::CurlHttpClient(Limits limits) : limits_(limits) {}

CurlHttpClient::~CurlHttpClient() {
    if (!multi_) return;  // nothing was ever sent: libcurl was never loaded
    const CurlApi& api = Curl();
    auto* multi = static_cast<CURLM*>(multi_);
    // Each easy handle leaves the multi handle before it is freed, its header list goes after it,
    // and the multi handle goes last, the order libcurl asks for.
    for (auto& t : transfers_) {
        if (multi) api.multi_remove_handle(multi, t->easy);
        api.easy_cleanup(t->easy);
        api.slist_free_all(t->headers);
    }
    if (multi) api.multi_cleanup(multi);
}

std::shared_ptr<const HttpRequestState> CurlHttpClient::Post(const std::string& url, const std::string& body) {
    const CurlApi& api = Curl();
    if (!api.loaded) return FailedAtOnce(api.error);
    // A failed init leaves multi_ null, so the next Post tries again.
    if (!multi_) multi_ = api.multi_init();
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi) return FailedAtOnce("The HTTP client could not be initialised");
    auto t = std::make_unique<Transfer>();
    t->easy = api.easy_init();
    if (!t->easy) return FailedAtOnce("The HTTP client could not be initialised");
    t->body = body;
    t->state = std::make_shared<HttpRequestState>();
    CURL* e = t->easy;
    api.easy_setopt(e, CURLOPT_URL, url.c_str());
    api.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(e, CURLOPT_POST, 1L);
    // curl copies the URL but not the post data: it keeps this pointer, so it must point into
    // t->body rather than the caller's string.
    api.easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    // The explicit size lets an empty body go out as length 0 and a body containing zero bytes go
    // out whole.
    api.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
    // curl would add a form content type and, for large bodies, "Expect:"; the game
    // sends no headers of its own, so both are switched off.
    t->headers = api.slist_append(t->headers, "Content-Type:");
    t->headers = api.slist_append(t->headers, "Expect:");
    api.easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    api.easy_setopt(e, CURLOPT_WRITEFUNCTION, DiscardBody);
    api.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
    api.easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalMs);
    api.easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (api.multi_add_handle(multi, e) != CURLM_OK) {
        api.easy_cleanup(e);
        api.slist_free_all(t->headers);
        return FailedAtOnce("The request could not be started");
    }
    std::shared_ptr<const HttpRequestState> state = t->state;
    transfers_.push_back(std::move(t));
    return state;
}

void CurlHttpClient::Poll() {
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi || transfers_.empty()) return;
    const CurlApi& api = Curl();
    int running = 0;
    api.multi_perform(multi, &running);
    int left = 0;
    // Several transfers can end in one call, so the queue is drained. Finish gets the handle and
    // result by value because removing the handle makes m invalid.
    while (CURLMsg* m = api.multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) Finish(m->easy_handle, int(m->data.result));
}

void CurlHttpClient::Finish(void* easyHandle, int result) {
    const CurlApi& api = Curl();
    CURL* easy = static_cast<CURL*>(easyHandle);
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](auto& t) { return t->easy == easy; });
    if (it == transfers_.end()) return;
    Transfer& t = **it;
    HttpRequestState& s = *t.state;
    // result tells only whether the exchange itself worked. A 404 answer arrives as CURLE_OK:
    // status becomes 404, error "HTTP 404", and networkError is left alone; a 204 sets status
    // only.
    if (result != CURLE_OK) {
        s.networkError = true;
        s.error = api.easy_strerror(CURLcode(result));
    } else {
        long code = 0;
        api.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        s.status = code;
        if (code >= 400) s.error = "HTTP " + std::to_string(code);
    }
    s.done = true;
    api.multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    api.easy_cleanup(easy);
    api.slist_free_all(t.headers);
    // Destroys the Transfer, so t must not be used below. The state lives on while the caller
    // holds it.
    transfers_.erase(it);
}
