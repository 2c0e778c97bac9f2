// Placeholder catalogue until the coins subsystem lands.
#include "coins/CoinsManager.h"

#include "platform/World.h"

// Leaves an empty list in the optional, which differs from no list at all, and drops entries held
// before.
void CoinsManager::InitializeCoins() { AllCoins.emplace(); }
bool CoinsManager::detectNewCoins(const std::optional<SaveObjectCoin>&) { return false; }
void CoinsManager::addNewCoinsToSaveData(const SaveObjectCoin&, std::vector<Coin>) {}
void CoinsManager::GetCoinsFromJson() {}
void CoinsManager::ConvertToRuntimeData() {}
void CoinsManager::ConvertToSaveData() {}
void CoinsManager::SaveAllCoinData() {}
void CoinsManager::LoadAllCoinData() {}
CoinBaseRuntime* CoinsManager::CreateRandomCoin() { return nullptr; }
CoinBaseRuntime* CoinsManager::GetBestUnlockedCoin() { return nullptr; }
BigInteger CoinsManager::CreateOfflineCash() { return 0; }
// Gives nullptr for every name, so callers must check before using the result.
CoinBaseRuntime* CoinsManager::Find(const std::string&) { return nullptr; }
CoinsManager* CoinsManager::OnController() { return nullptr; }
void CoinsManager::ResetClassState() {
    UnconvertedCoinData.clear();
    // Back to no value; entries that others still share stay alive.
    AllCoins.reset();
}
