// The doubled offline payout, granted when the offline menu's ad has finished.
#include "game/boosters/BoosterManager.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsCodec.h"
#include "game/offline/OfflineManager.h"
#include "services/SettingsStore.h"

// Adds twice the amount CalculateOfflineCash left in MoneytoAdd: with 500 pending, Coins grows by
// 1000.
void GameManager::GiveDoubleMoney() {
    GameManager* gm = Controller();
    World& w = World::Current();
    if (GameObject* o = w.FindWithTag("OfflineManager"))
        if (auto* om = o->GetComponent<OfflineManager>()) om->SetOfflineMenu(false);
    Coins = Coins + MoneytoAdd * 2;
    if (gm) gm->CoinExplosion(50);
    HoursForCollection = 4;
    SettingsStore& s = *w.platform().settings;
    settings_codec::SetBig(s, "Coins", Coins);
    s.SetInt("HoursForCollection", 4);
    BoosterManager::LoadOfflineTime();
    // Cleared only after it was added and saved, so a repeated call adds nothing.
    MoneytoAdd = 0;
    // Set again so that the cap ends at 4 whatever LoadOfflineTime left.
    HoursForCollection = 4;
}
