// Placeholder coin bursts until the coins subsystem lands.
#include "core/GameManager.h"

void GameManager::CoinExplosion(int32_t) {}
void GameManager::SpawnWingCoin() {}
