// The doubled offline payout, granted when the offline menu's ad has finished: the
// offline subsystem's seam of the controller.
#include "game/Subsystems.h"
#include "game/boosters/BoosterManager.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/SettingsCodec.h"
#include "game/core/Statistics.h"
#include "game/offline/OfflineManager.h"
#include "services/SettingsStore.h"

namespace {
// Reached through GameManager::seams, as the function is local to this file. Pays twice the
// pending amount: 300 in MoneytoAdd raises Coins by 600, and Statistics is told the same 600.
void GiveDoubleMoney() {
    using G = GameManager;
    G* gm = G::Controller();
    World& w = World::Current();
    if (GameObject* o = w.FindWithTag(tag::OfflineManager))
        if (auto* om = o->GetComponent<OfflineManager>()) om->SetOfflineMenu(false);
    G::Coins = G::Coins + G::MoneytoAdd * 2;
    Statistics::Earned(G::MoneytoAdd * 2);
    if (gm) gm->CoinExplosion(50);
    G::HoursForCollection = 4;
    SettingsStore& s = *w.platform().settings;
    settings_codec::SetBig(s, "Coins", G::Coins);
    s.SetInt("HoursForCollection", 4);
    BoosterManager::LoadOfflineTime();
    // Must stay below the additions above, which read it; once zero, a repeated call pays nothing
    // more.
    G::MoneytoAdd = 0;
    G::HoursForCollection = 4;
}
}  // namespace

void subsystems::InstallOfflineSeams() {
    GameManager::seams.giveDoubleMoney = &GiveDoubleMoney;
    // No condition is needed here: MarkSeen itself writes nothing while the app is paused or
    // Bronze is worth 1 or less.
    GameManager::seams.markSeen = [](GameManager& gm) { OfflineManager::MarkSeen(gm.world()); };
}
