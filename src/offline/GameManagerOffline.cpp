// The doubled offline payout, granted when the offline menu's ad has finished.
#include "boosters/BoosterManager.h"
#include "core/GameManager.h"
#include "core/SettingsCodec.h"
#include "offline/OfflineManager.h"
#include "platform/SettingsStore.h"

void GameManager::GiveDoubleMoney() {
    GameManager* gm = Controller();
    World& w = World::Current();
    if (GameObject* o = w.FindWithTag("OfflineManager"))
        if (auto* om = o->GetComponent<OfflineManager>()) om->SetOfflineMenu(false);
    // Pays twice the pending amount: 500 in MoneytoAdd adds 1000 coins.
    Coins = Coins + MoneytoAdd * 2;
    // Without a controller only the coin effect is skipped; the payout is still granted and
    // stored.
    if (gm) gm->CoinExplosion(50);
    HoursForCollection = 4;
    SettingsStore& s = *w.platform().settings;
    settings_codec::SetBig(s, "Coins", Coins);
    s.SetInt("HoursForCollection", 4);
    BoosterManager::LoadOfflineTime();
    // With the amount cleared, a repeated call adds nothing until MoneytoAdd is set again.
    MoneytoAdd = 0;
    HoursForCollection = 4;
}
