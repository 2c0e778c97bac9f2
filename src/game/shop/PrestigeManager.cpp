#include "game/shop/PrestigeManager.h"

#include <algorithm>

#include "engine/World.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/SavingCoinsData.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/NumberFormat.h"
#include "game/core/Statistics.h"
#include "game/idle/SavingMiniGames.h"
#include "services/Log.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

void PrestigeManager::PrestigeGameToNextLevel() {
    // Level 2 is the last: there is no further step (and no wrap past the highest count).
    if (CurrentLevel >= 2) {
        Log::Warning("Prestige asked for at level " + std::to_string(CurrentLevel) + ", the last level; nothing done");
        return;
    }
    // The wiped store, the new level, the deleted roster and the rebuilt, scaled coin
    // file are saved as one, at the end of this batch (or of the frame holding it).
    SaveBatch batch(World::Current().platform().saves);
    CurrentLevel = CurrentLevel + 1;
    const int32_t newLevel = CurrentLevel;
    Statistics::Prestiged();
    DeleteOldData();
    // The store is empty now, so this puts every setting back to its first-run value
    // (the level included, hence the level is set again right after).
    GameManager* gm = GameManager::Controller();
    if (gm) gm->GetAllVars();
    CurrentLevel = newLevel;
    if (gm) gm->SaveAllVars();
    if (newLevel == 2)
        PrestigeMultipliers(21, 4, 15);
    else if (newLevel == 1)
        PrestigeMultipliers(16, 2, 75);
    GameManager::KeepStoreAsIsAtNextLoad();
    if (gm) gm->GotoGame();
}

void PrestigeManager::DeleteOldData() {
    GameManager::CoinsInQ = 0;
    World& w = World::Current();
    if (w.platform().settings) w.platform().settings->DeleteAll();
    SavingMiniGames::DeleteObject();
    SavingCoinsData::DeleteObject();
    CoinsManager::UnconvertedCoinData = {};
    CoinsManager::AllCoins = std::vector<std::shared_ptr<CoinBaseRuntime>>{};
    if (auto* cm = CoinsManager::OnController()) cm->InitializeCoins();
    auto wingCoins = w.FindGameObjectsWithTag(tag::WingCoin);
    auto clouds = w.FindGameObjectsWithTag(tag::Cloud);
    for (GameObject* o : wingCoins) w.Destroy(o);
    for (GameObject* o : clouds) w.Destroy(o);
}

void PrestigeManager::PrestigeMultipliers(int maxCoin, int firstMult, int secondMult) {
    if (!CoinsManager::AllCoins) return;
    if (auto* bronze = CoinsManager::Find("Bronze")) bronze->BaseWorth = 2;
    auto& coins = *CoinsManager::AllCoins;
    std::reverse(coins.begin(), coins.end());  // asset order: the earlier levels' kinds first
    for (size_t i = 0; i < coins.size() && int(i) < maxCoin; ++i)
        coins[i]->BaseWorth = BigIntegerMultiplikator(coins[i]->BaseWorth, firstMult, secondMult);
    std::reverse(coins.begin(), coins.end());
    if (auto* cm = CoinsManager::OnController()) cm->SaveAllCoinData();
}
