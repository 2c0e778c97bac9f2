// The controller's coin burst, winged coins, ad requests and awards. What they need of
// the coins, boosters and offline subsystems comes through the seams those register.
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/Statistics.h"
#include "services/SettingsStore.h"

namespace {
// Takes null because callers pass on whatever Controller() returned; the menu object may be gone
// too, so it is tested before use.
void HideBoosterMenu(GameManager* gm) {
    if (!gm) return;
    if (GameObject* m = gm->BoosterMenu.get()) m->SetActive(false);
}

// Records the placement in AdShown whether or not a showAd seam is registered.
void RequestAd(GameManager& gm, const char* placement) {
    if (GameManager::seams.showAd) GameManager::seams.showAd(placement);
    gm.AdShown = placement;
}
}  // namespace

void GameManager::CoinExplosion(int32_t ammount) {
    if (seams.coinExplosion) seams.coinExplosion(*this, ammount);
}

void GameManager::SpawnWingCoin() {
    if (seams.spawnWingCoin) seams.spawnWingCoin(*this);
}

void GameManager::StartInstCashAd() { RequestAd(*this, placement::InstantCash); }
void GameManager::StartDoubleCoinAd() { RequestAd(*this, placement::DoubleCoins); }
void GameManager::StartEightHOfflineCashAd() { RequestAd(*this, placement::EightHOffline); }
void GameManager::StartWingCoinMayhem() { RequestAd(*this, placement::WingCoinMayhem); }
void GameManager::StartBestCoin() { RequestAd(*this, placement::BestCoin); }

void GameManager::ResolveAward(const std::string& placement) {
    if (seams.resolveAward) seams.resolveAward(placement);
}

void GameManager::GiveDoubleMoney() {
    if (seams.giveDoubleMoney) seams.giveDoubleMoney();
}

// Adds one amount to both the balance and the earned statistics, so the two agree. Without the
// seam no cash is added, yet the burst and the menu closing still happen.
void GameManager::GiveInstantCash() {
    if (seams.instantCash) {
        const BigInteger cash = seams.instantCash();
        Coins += cash;
        Statistics::Earned(cash);
    }
    GameManager* gm = Controller();
    if (gm) gm->CoinExplosion(50);
    HideBoosterMenu(gm);
}

// Sets the factor to 2 instead of doubling it, so a repeated award leaves it at 2. CoinsAmmount
// has a stored row, hence the save.
void GameManager::DoubleLeMoney() {
    CoinsAmmount = 2;
    GameManager* gm = Controller();
    if (gm) gm->SaveAllVars();
    HideBoosterMenu(gm);
}

// Writes its single row directly, under the key and integer type the state table uses, so the next
// load reads 8.
void GameManager::setEightHOffline() {
    HoursForCollection = 8;
    if (World::HasCurrent()) World::Current().platform().settings->SetInt("HoursForCollection", 8);
}

void GameManager::StartWCMayhem() {
    WCMayhemTime = 0.1f;
    TimeLeftOnWCMayhem = 10;
    GameManager* gm = Controller();
    if (gm) gm->SaveAllVars();
    HideBoosterMenu(gm);
}

// TimeLeftOnBC and isBestCoin are memory-only rows, so the save below does not store them. Both
// are set before the holdBestCoin hook runs.
void GameManager::StartBC() {
    TimeLeftOnBC = 10;
    isBestCoin = true;
    if (seams.holdBestCoin) seams.holdBestCoin();
    GameManager* gm = Controller();
    if (gm) gm->SaveAllVars();
    HideBoosterMenu(gm);
}
