#include "services/DesktopAds.h"

#include "services/Log.h"

DesktopAds::DesktopAds(Mode mode, float seconds) : mode_(mode), seconds_(seconds < 0 ? 0 : seconds) {}

DesktopAds::Mode DesktopAds::ModeFromText(const std::string& text) {
    if (text == "fail") return Mode::Fail;
    if (text == "none") return Mode::None;
    return Mode::Normal;
}

void DesktopAds::Initialize(const std::string& gameId, bool testMode) {
    Log::Info("Desktop ads ready (game " + gameId + (testMode ? ", test mode" : "") + ")");
}

bool DesktopAds::IsReady(const std::string&) { return mode_ != Mode::None; }

void DesktopAds::Show(const std::string& placementId) {
    // Without an ad nothing shows and nothing is ever reported, as with the real service.
    if (mode_ == Mode::None || showing_) return;
    showing_ = true;
    placement_ = placementId;
    secondsLeft_ = seconds_;
    failPending_ = mode_ == Mode::Fail;
    Log::Info("Ad started: " + placementId);
    // Ads show from a button handler inside a frame, so the app leaves now and returns
    // when the video closes.
    ReportCover(true);
    listeners_.Started(placementId);
}

void DesktopAds::Tick(float dt) {
    if (!showing_) return;
    if (failPending_) {
        End(ShowResult::Failed);
        return;
    }
    secondsLeft_ -= dt;
    if (secondsLeft_ <= 0) End(ShowResult::Finished);
}

std::optional<IAdsService::Video> DesktopAds::VideoToDraw() const {
    if (!showing_) return std::nullopt;
    return Video{.placement = placement_, .secondsLeft = secondsLeft_};
}

void DesktopAds::Close() {
    if (showing_) End(ShowResult::Skipped);
}

void DesktopAds::End(ShowResult result) {
    std::string placement = placement_;
    showing_ = false;
    failPending_ = false;
    secondsLeft_ = 0;
    Log::Info("Ad closed: " + placement);
    ReportCover(false);
    listeners_.Finished(placement, result);
}
