#pragma once
// The rewarded-video ads service, as the game sees it: listeners, initialisation,
// readiness per placement, showing a placement and the finish result.
#include <functional>
#include <optional>
#include <string>

enum class ShowResult { Failed, Skipped, Finished };

class IAdsListener {
public:
    virtual ~IAdsListener() = default;
    virtual void OnAdReady(const std::string& placementId) = 0;
    virtual void OnAdDidError(const std::string& message) = 0;
    virtual void OnAdDidStart(const std::string& placementId) = 0;
    virtual void OnAdDidFinish(const std::string& placementId, ShowResult result) = 0;
};

class IAdsService {
public:
    virtual ~IAdsService() = default;
    virtual void AddListener(IAdsListener* l) = 0;
    virtual void RemoveListener(IAdsListener* l) = 0;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsReady(const std::string& placementId) = 0;
    virtual void Show(const std::string& placementId) = 0;
    /// Called once per frame (the desktop stand-in counts its video down here).
    virtual void Tick(float /*dt*/) {}
    /// An ad covers the game: like a phone, the game is suspended until it closes.
    virtual bool Showing() const { return false; }
    /// Scripted services (tests, headless driver): answer the ad being shown with this
    /// result. Returns false when no ad is pending.
    virtual bool AnswerPending(ShowResult /*result*/) { return false; }

    /// A video the game draws itself (the desktop stand-in has no window of its own).
    struct Video {
        std::string placement;
        float secondsLeft = 0;
    };
    /// The video on screen now, for the game to draw; none when the service draws its own
    /// or nothing plays.
    virtual std::optional<Video> VideoToDraw() const { return std::nullopt; }
    /// The close control of a video the game draws: ends it early (skipped).
    virtual void CloseVideo() {}

    /// Whoever hosts the service hears here when an ad starts to cover the app (true) and
    /// when it closes (false); the world sends the app to the background and back. An ad
    /// reports the cover before its start and the uncover before its result.
    void SetCoverRelay(std::function<void(bool covered)> relay) { coverRelay_ = std::move(relay); }

protected:
    void ReportCover(bool covered) const {
        if (coverRelay_) coverRelay_(covered);
    }

private:
    std::function<void(bool)> coverRelay_;
};
