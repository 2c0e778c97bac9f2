// Placeholder booster, ads, offline and rating parts until their subsystem lands.
#include "boosters/BoosterManager.h"
#include "core/GameManager.h"
#include "scenes/SceneParts.h"

// These builders take their references unnamed and touch neither the world nor the scene's
// references, so whatever the caller had set there stays as it was.
void BuildBoosterPanel(World&, MainSceneRefs&) {}
void BuildRatingPrompt(World&, MainSceneRefs&) {}
void BuildSettingsLinks(World&, MainSceneRefs&) {}
void BuildOfflineManager(World&) {}
void BuildReminders(World&) {}
void BuildPlatformOverlays(World&) {}

// The four flags and their four timers go back together, so no flag stays on beside a timer of
// zero. The pointer is only cleared, not deleted: the object it pointed to stays with its owner.
void BoosterManager::ResetClassState() {
    bmg = nullptr;
    isInstCash = isDblCash = isWCCash = isBCash = false;
    InstCashTimer = DblCashTimer = WCCashTimer = BCashTimer = 0;
}
void BoosterManager::StartInstantCash() {}
void BoosterManager::StartDoubleMoney() {}
void BoosterManager::StartWingCoinMayhem() {}
void BoosterManager::StartBestCoin() {}
void BoosterManager::StartEightHOffline() {}
void BoosterManager::StopInstantCash() {}
void BoosterManager::StopDoubleMoney() {}
void BoosterManager::StopWingCoinMayhem() {}
void BoosterManager::StopBestCoin() {}
// The loads read nothing, so flags and timers keep the values they had, such as the zeros from
// ResetClassState.
void BoosterManager::LoadInstCash() {}
void BoosterManager::LoadDblCash() {}
void BoosterManager::LoadWingCoinMayhem() {}
void BoosterManager::LoadBestCoin() {}
void BoosterManager::LoadOfflineTime() {}
void BoosterManager::Start() {}
// The elapsed time is ignored, so no timer runs down here.
void BoosterManager::Update(float) {}

void GameManager::GetAmmountForRatingUI() {}
void GameManager::SaveAmmountForRatingUI() {}
void GameManager::OpenRating() {}
void GameManager::CloseRating() {}
void GameManager::CloaseRatingWithLater() {}
void GameManager::OpenPlayStorePage() {}
void GameManager::OpenYoutube() {}
void GameManager::OpenDiscord() {}
void GameManager::_ShowAndroidToastMessage(const std::string&) {}
void GameManager::postStartCount() {}
void GameManager::postAdsCount() {}
void GameManager::StartInstCashAd() {}
void GameManager::StartDoubleCoinAd() {}
void GameManager::StartEightHOfflineCashAd() {}
void GameManager::StartWingCoinMayhem() {}
void GameManager::StartBestCoin() {}
// The string is ignored and no award function is called, so an award changes no state.
void GameManager::ResolveAward(const std::string&) {}
void GameManager::GiveInstantCash() {}
void GameManager::DoubleLeMoney() {}
void GameManager::setEightHOffline() {}
void GameManager::StartWCMayhem() {}
void GameManager::StartBC() {}
void GameManager::GiveDoubleMoney() {}
