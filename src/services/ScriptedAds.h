#pragma once
// The ads service of tests and the headless driver: every placement has an ad ready,
// Show puts the app in the background like a phone playing a video, and the script
// answers the ad (finished, skipped, failed), which brings the app back and then
// reports the result to the listeners.
#include <optional>
#include <string>

#include "services/Ads.h"
#include "services/AdsListeners.h"

class ScriptedAds : public IAdsService {
public:
    void AddListener(IAdsListener* l) override { listeners_.Add(l); }
    void RemoveListener(IAdsListener* l) override { listeners_.Remove(l); }
    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsReady(const std::string&) override { return true; }
    void Show(const std::string& placementId) override;
    bool AnswerPending(ShowResult result) override;

    const std::optional<std::string>& Pending() const { return pending_; }
    bool Showing() const override { return pending_.has_value(); }
    const std::string& GameId() const { return gameId_; }
    int ShowCount() const { return shows_; }
    size_t ListenerCount() const { return listeners_.Count(); }

private:
    AdsListeners listeners_;
    std::optional<std::string> pending_;
    std::string gameId_;
    int shows_ = 0;
};
