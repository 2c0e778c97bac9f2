#include "services/ScriptedAds.h"

#include "services/Log.h"

void ScriptedAds::Initialize(const std::string& gameId, bool) { gameId_ = gameId; }

void ScriptedAds::Show(const std::string& placementId) {
    ++shows_;
    // A second request while one plays replaces it; the app is already in the background.
    const bool wasShowing = pending_.has_value();
    pending_ = placementId;
    Log::Info("Ad shown: " + placementId);
    if (!wasShowing) ReportCover(true);
    listeners_.Started(placementId);
}

bool ScriptedAds::AnswerPending(ShowResult result) {
    if (!pending_) return false;
    std::string placement = *pending_;
    pending_.reset();
    // The app comes back before the result arrives, as it does on a phone.
    ReportCover(false);
    listeners_.Finished(placement, result);
    return true;
}
