#pragma once
// Connects one button to the rewarded-video ads service: registers as a listener,
// initialises the service, makes the button usable once an ad of its placement is
// ready, and turns a finished ad into the award noted in GameManager::AdShown.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "services/Ads.h"

class AdsManager : public Component, public IAdsListener {
public:
    const std::string gameId = TAPVAULT_ADS_GAME_ID;
    std::string myPlacementId;
    bool testMode = false;
    Ref<Button> button;

    /// Asks the service for an ad of placement `Id`; the absence that follows is an ad.
    static void ShowSpecificAd(const std::string& Id);

    void Start() override;
    void OnDestroy() override;

    void OnAdReady(const std::string& placementId) override;
    void OnAdDidError(const std::string& message) override;
    void OnAdDidStart(const std::string& placementId) override;
    void OnAdDidFinish(const std::string& placementId, ShowResult result) override;

private:
    IAdsService* service_ = nullptr;
};
