#include "backends/web/WebHttpClient.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>

namespace {
// What a fetch in flight owns: its state (shared with the caller) and the body, which
// must live until the request has been sent.
struct Transfer {
    std::shared_ptr<HttpRequestState> state;
    std::string body;
};

void Finish(emscripten_fetch_t* fetch, bool networkError) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    HttpRequestState& s = *t->state;
    s.done = true;
    // A request the browser could not make (no connection, refused across origins, timed
    // out) ends with status 0.
    s.networkError = networkError || fetch->status == 0;
    s.status = s.networkError ? 0 : fetch->status;
    if (s.networkError)
        s.error = std::string("request failed: ") + (fetch->statusText[0] ? fetch->statusText : "no answer");
    else if (s.status >= 400)
        s.error = "HTTP " + std::to_string(s.status);
    delete t;
    emscripten_fetch_close(fetch);
}
}  // namespace

std::shared_ptr<const HttpRequestState> WebHttpClient::Post(const std::string& url, const std::string& body) {
    // Outside a browser (the unit tests under node) there is no fetch to hand it to.
    if (EM_ASM_INT({ return typeof XMLHttpRequest == 'undefined' ? 1 : 0; }))
        return OfflineHttpClient().Post(url, body);
    auto* t = new Transfer{std::make_shared<HttpRequestState>(), body};
    std::shared_ptr<const HttpRequestState> result = t->state;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestData = t->body.data();
    attr.requestDataSize = t->body.size();
    attr.timeoutMSecs = limits_.totalMs;
    attr.userData = t;
    attr.onsuccess = [](emscripten_fetch_t* f) { Finish(f, false); };
    attr.onerror = [](emscripten_fetch_t* f) { Finish(f, f->status == 0); };
    if (!emscripten_fetch(&attr, url.c_str())) {
        t->state->done = true;
        t->state->networkError = true;
        t->state->error = "the browser refused to start the request";
        delete t;
    }
    return result;
}
