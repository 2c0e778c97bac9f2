#pragma once
// The desktop stand-in for rewarded video ads: Show starts a "video" of a few seconds,
// drawn by the ad overlay, that the player can sit through (finished) or close early
// (skipped). Like an ad on a phone it sends the app to the background when it starts
// and brings it back when it closes. Modes let a player try the other outcomes: "fail"
// reports a failed ad, "none" never has an ad ready.
#include <string>

#include "services/Ads.h"
#include "services/AdsListeners.h"

class DesktopAds : public IAdsService {
public:
    enum class Mode { Normal, Fail, None };
    DesktopAds(Mode mode, float seconds);
    /// "" or "normal", "fail", "none"; anything else is normal.
    static Mode ModeFromText(const std::string& text);

    void AddListener(IAdsListener* l) override { listeners_.Add(l); }
    void RemoveListener(IAdsListener* l) override { listeners_.Remove(l); }
    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsReady(const std::string& placementId) override;
    void Show(const std::string& placementId) override;
    void Tick(float dt) override;

    /// The overlay's close control: ends the video early (skipped).
    void Close();

    bool Showing() const override { return showing_; }
    std::optional<Video> VideoToDraw() const override;
    void CloseVideo() override { Close(); }
    const std::string& Placement() const { return placement_; }
    float SecondsLeft() const { return secondsLeft_; }
    float Seconds() const { return seconds_; }
    Mode GetMode() const { return mode_; }

private:
    void End(ShowResult result);

    Mode mode_;
    float seconds_;
    AdsListeners listeners_;
    bool showing_ = false;
    bool failPending_ = false;
    std::string placement_;
    float secondsLeft_ = 0;
};
