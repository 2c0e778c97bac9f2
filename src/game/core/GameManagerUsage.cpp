// The usage reports: one bare POST per main-scene start-up and per rewarded ad that
// earned an award. Fire and forget: one log line per report, nothing else. Switched
// off (see UsageServer.h), nothing is sent and nothing is logged here.
#include <memory>

#include "game/core/GameManager.h"
#include "services/Http.h"
#include "services/Log.h"
#include "services/UsageServer.h"

namespace {

// Runs as a routine of the controller, checking the request once per frame; it ends
// with the controller, without a log line, if that goes first.
Routine SendReport(IHttpClient* http, std::string url) {
    std::shared_ptr<const HttpRequestState> request = http->Post(url, "");
    while (!request->done) co_await NextFrame{};
    if (request->Failed())
        Log::Warning(request->error);
    else
        Log::Info("Form upload complete!");
}

void Launch(GameManager& gm, const char* path) {
    IHttpClient* http = gm.world().platform().http;
    if (!http || !UsageReportsOn()) return;
    gm.StartCoroutine(SendReport(http, UsageServerBase() + path));
}

}  // namespace

void GameManager::postStartCount() { Launch(*this, "/Tapvault/api/PostStartCount"); }

void GameManager::postAdsCount() { Launch(*this, "/Tapvault/api/PostAdsCount"); }
