// The booster buttons' ad requests and the awards a finished ad grants.
#include "game/boosters/AdsManager.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace {
void RequestAd(GameManager& gm, const std::string& placement) {
    AdsManager::ShowSpecificAd(placement);
    // ResolveAward reads this note when the ad finishes to choose the award.
    gm.AdShown = placement;
}

void HideBoosterMenu(GameManager* gm) {
    if (!gm) return;
    if (GameObject* m = gm->BoosterMenu.get()) m->SetActive(false);
}
}  // namespace

void GameManager::StartInstCashAd() { RequestAd(*this, "InstantCash"); }
void GameManager::StartDoubleCoinAd() { RequestAd(*this, "DoubleCoins"); }
void GameManager::StartEightHOfflineCashAd() { RequestAd(*this, "EightHOffline"); }
// Only requests the ad. BoosterManager's method of the same name starts the row's timer, and
// StartWCMayhem starts the effect.
void GameManager::StartWingCoinMayhem() { RequestAd(*this, "WingCoinMayhem"); }
void GameManager::StartBestCoin() { RequestAd(*this, "BestCoin"); }

// The argument is only logged; the choice rests on AdShown. Timed boosters start their row before
// the award is granted.
void GameManager::ResolveAward(const std::string& placement) {
    GameManager* gm = Controller();
    Log::Info("Started: " + placement);
    if (!gm) return;
    const std::string shown = gm->AdShown;
    // The only placement without a row on the booster panel.
    if (shown == "rewardedVideo") {
        GiveDoubleMoney();
    } else if (shown == "InstantCash") {
        BoosterManager::StartInstantCash();
        GiveInstantCash();
    } else if (shown == "DoubleCoins") {
        BoosterManager::StartDoubleMoney();
        DoubleLeMoney();
    } else if (shown == "EightHOffline") {
        BoosterManager::StartEightHOffline();
        setEightHOffline();
    } else if (shown == "WingCoinMayhem") {
        BoosterManager::StartWingCoinMayhem();
        StartWCMayhem();
    } else if (shown == "BestCoin") {
        BoosterManager::StartBestCoin();
        StartBC();
    } else {
        // An empty or unknown note grants nothing and is not counted by postAdsCount.
        gm->AdShown = "";
        return;
    }
    gm->postAdsCount();
    gm->AdShown = "";
}

void GameManager::GiveInstantCash() {
    // Coins is static, so the pay is credited even without a controller; only the explosion and
    // the menu need one.
    Coins += CoinsManager::CreateOfflineCash();
    GameManager* gm = Controller();
    if (gm) gm->CoinExplosion(50);
    HideBoosterMenu(gm);
}

void GameManager::DoubleLeMoney() {
    // Coins take this factor when their worth is fixed, so one worth 5 credits 10, while coins
    // already fixed keep their value.
    CoinsAmmount = 2;
    GameManager* gm = Controller();
    if (gm) gm->SaveAllVars();
    HideBoosterMenu(gm);
}

void GameManager::setEightHOffline() {
    HoursForCollection = 8;
    // Stored at once, as this award does not call SaveAllVars.
    if (World::HasCurrent()) World::Current().platform().settings->SetInt("HoursForCollection", 8);
}

void GameManager::StartWCMayhem() {
    WCMayhemTime = 0.1f;
    TimeLeftOnWCMayhem = 10;
    GameManager* gm = Controller();
    if (gm) gm->SaveAllVars();
    HideBoosterMenu(gm);
}

void GameManager::StartBC() {
    TimeLeftOnBC = 10;
    isBestCoin = true;
    // Picked once per award and set before SaveAllVars, so the save includes it.
    BestCoin = CoinsManager::GetBestUnlockedCoin();
    GameManager* gm = Controller();
    if (gm) gm->SaveAllVars();
    HideBoosterMenu(gm);
}
