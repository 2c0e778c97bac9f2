/*
 * Ties a button to the ad service for one placement: Start subscribes and sets the button, the
 * service's callbacks enable it or pass a finished ad to GameManager, and OnDestroy unsubscribes.
 */
#include "game/boosters/AdsManager.h"

#include "engine/World.h"
#include "game/core/GameManager.h"
#include "services/Log.h"

void AdsManager::ShowSpecificAd(const std::string& Id) {
    if (World::HasCurrent())
        if (IAdsService* ads = World::Current().platform().ads) ads->Show(Id);
    GameManager::WasOfflineWithAd = true;
}

void AdsManager::Start() {
    service_ = world().platform().ads;
    bool ready = false;
    if (service_) {
        // Subscribed before Initialize, so a ready call made during it is not missed.
        service_->AddListener(this);
        service_->Initialize(gameId, testMode);
        // Covers an ad that was ready before this component started.
        ready = service_->IsReady(myPlacementId);
    }
    if (Button* b = button.get()) b->interactable = ready;
}

void AdsManager::OnDestroy() {
    // The service outlives the scene; a listener left behind would be called after its
    // component is gone.
    if (service_) service_->RemoveListener(this);
    service_ = nullptr;
}

void AdsManager::OnAdReady(const std::string& placementId) {
    if (placementId != myPlacementId) return;
    if (Button* b = button.get(); b && !b->interactable) b->interactable = true;
}

void AdsManager::OnAdDidError(const std::string&) {}

void AdsManager::OnAdDidStart(const std::string&) {}

void AdsManager::OnAdDidFinish(const std::string&, ShowResult result) {
    switch (result) {
        case ShowResult::Failed:
            Log::Warning("The ad did not finish due to an error.");
            break;
        case ShowResult::Finished:
            // The award follows GameManager::AdShown, not this placement. AdShown is emptied
            // afterwards, so a second listener hearing the same finish grants nothing.
            GameManager::ResolveAward(myPlacementId);
            break;
        case ShowResult::Skipped:
            break;
    }
}
