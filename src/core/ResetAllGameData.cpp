// Starting the game over: every saved key and both save files go, the coin catalogue is
// rebuilt from its definitions and the main scene loads afresh, so its start-up reads
// first-run values.
#include "coins/CoinsManager.h"
#include "coins/SavingCoinsData.h"
#include "core/GameManager.h"
#include "idle/SavingMiniGames.h"
#include "platform/SaveCommit.h"
#include "platform/SettingsStore.h"

void GameManager::ResetAllGameData() {
    // The empty store, the deleted roster and the rebuilt coin file are saved as one.
    SaveBatch batch(world().platform().saves);
    CoinsInQ = 0;
    if (SettingsStore* store = world().platform().settings) store->DeleteAll();
    SavingMiniGames::DeleteObject();
    SavingCoinsData::DeleteObject();
    if (auto* catalogue = gameObject()->GetComponent<CoinsManager>()) catalogue->InitializeCoins();
    KeepStoreAsIsAtNextLoad();
    world().LoadScene(0);
}
