#include "game/shop/MainScreenCues.h"

#include <cmath>

#include "engine/World.h"
#include "game/boosters/BoosterManager.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/idle/IdleManager.h"
#include "services/SettingsStore.h"

namespace {

// Runs without a device table (some tests): the first tap is remembered for the process.
bool tapSeenInMemory = false;

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get(); g && g->ActiveSelf() != on) g->SetActive(on);
}

}  // namespace

std::vector<MainScreenCues::Chip> MainScreenCues::RunningBoosters() {
    using G = GameManager;
    using B = BoosterManager;
    std::vector<Chip> chips;
    // Double Coins works for the whole of its timer; Wing Coin Mayhem and Best Coin work
    // for their ten seconds, their timers in the booster menu are the wait for the next.
    if (B::isDblCash && B::DblCashTimer > 0) chips.push_back({"x2", B::DblCashTimer});
    if (G::TimeLeftOnWCMayhem > 0) chips.push_back({"Wings", G::TimeLeftOnWCMayhem});
    if (G::isBestCoin && G::TimeLeftOnBC > 0) chips.push_back({"Best", G::TimeLeftOnBC});
    return chips;
}

std::string MainScreenCues::ChipText(const Chip& c) {
    // Rounded up, so a chip never shows 00:00 while its booster still works.
    return c.name + " " + BoosterManager::CountdownText(std::ceil(c.seconds));
}

bool MainScreenCues::ShopHasAffordable() {
    using G = GameManager;
    const BigInteger& coins = G::Coins;
    if (G::UpgradeCPCPrice > 0 && coins >= G::UpgradeCPCPrice) return true;
    if (G::WingCoinChance < 100 && G::UpgradeWingCoinChance > 0 && coins >= G::UpgradeWingCoinChance) return true;
    if (!CoinsManager::AllCoins) return false;
    for (const auto& e : *CoinsManager::AllCoins) {
        if (!e) continue;
        // A worth upgrade of a kind that never drops gives nothing; a full chance is done.
        if (e->Chance > 0 && coins >= e->UpgradeWorth) return true;
        if (e->Chance < 100 && coins >= e->UpgradeChance) return true;
    }
    return false;
}

bool MainScreenCues::IdleHasAffordable(size_t ownedMiniGames) {
    using G = GameManager;
    const BigInteger& coins = G::Coins;
    if (G::MaxMiniGames > ownedMiniGames)
        for (const BigInteger* p : {&G::MiniGameOnePrice, &G::MiniGameTwoPrice, &G::MiniGameThreePrice,
                                    &G::MiniGameFourPrice, &G::MiniGameFivePrice, &G::MiniGameSixPrice})
            if (*p > 0 && coins >= *p) return true;
    // Tubes are bought in order: only the next one counts.
    const BigInteger* tubes[] = {&G::TubeOnePrice,  &G::TubeTwoPrice, &G::TubeThreePrice, &G::TubeFourPrice,
                                 &G::TubeFivePrice, &G::TubeSixPrice, &G::TubeSevenPrice};
    const int next = G::Röhrentype - 1;  // type 1 is the plain tube, type 2 the first to buy
    if (next >= 0 && next < int(std::size(tubes)) && *tubes[next] > 0 && coins >= *tubes[next]) return true;
    return false;
}

bool MainScreenCues::TapHintSeen(const SettingsStore* device) {
    if (device) return device->GetInt(kTapHintSeenKey, 0) == 1;
    return tapSeenInMemory;
}

void MainScreenCues::NoteBlockTap(World& w) {
    SettingsStore* device = w.platform().device;
    if (TapHintSeen(device)) return;
    tapSeenInMemory = true;
    if (device) {
        device->SetInt(kTapHintSeenKey, 1);
        device->Commit();
    }
}

void MainScreenCues::Start() { Refresh(); }

void MainScreenCues::Update(float dt) {
    untilRefresh_ -= dt;
    if (untilRefresh_ > 0) return;
    untilRefresh_ = 0.1f;
    Refresh();
}

void MainScreenCues::Refresh() {
    Show(ShopDot, ShopHasAffordable());
    const IdleManager* idle = IdleManager::Find();
    Show(IdleDot, IdleHasAffordable(idle ? idle->MiniGame.size() : 0));
    Show(TapHint, !TapHintSeen(world().platform().device));
    const std::vector<Chip> running = RunningBoosters();
    for (int i = 0; i < kChipCount; ++i) {
        const bool on = i < int(running.size());
        Show(Chips[i], on);
        if (Label* l = ChipTexts[i].get(); on && l) l->text = ChipText(running[size_t(i)]);
    }
}
