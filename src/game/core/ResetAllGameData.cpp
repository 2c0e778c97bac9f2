// Starting the game over: every saved key and both save files go, the coin catalogue is
// rebuilt from its definitions and the main scene loads afresh, so its start-up reads
// first-run values.
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/SavingMiniGames.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

void GameManager::ResetAllGameData() {
    // The empty store, the deleted roster and the rebuilt coin file are saved as one.
    SaveBatch batch(world().platform().saves);
    CoinsInQ = 0;
    if (SettingsStore* store = world().platform().settings) store->DeleteAll();
    SavingMiniGames::DeleteObject();
    if (seams.deleteCoinFile) seams.deleteCoinFile();
    if (seams.buildCatalogue) seams.buildCatalogue(*this);
    KeepStoreAsIsAtNextLoad();
    world().LoadScene(scene::GamePlay);
}
