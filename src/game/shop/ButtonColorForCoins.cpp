/*
 * Keeps a buy button's picture in step with the player's coins. Start looks up the coin kind by
 * name, then a coroutine compares price and balance in a loop that never ends by itself, pausing a
 * tenth of a second or more each round.
 */
#include "game/shop/ButtonColorForCoins.h"

#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"

void ButtonColorForCoins::Start() {
    if (CoinsManager::AllCoins)
        for (auto& e : *CoinsManager::AllCoins)
            if (e->Name == NameToLookAt) {
                actualCoin = e;
                break;
            }
    StartCoroutine(RenderButtons());
}

Routine ButtonColorForCoins::RenderButtons() {
    for (;;) {
        Image* im = ButtonImage.get();
        if (!actualCoin || !im) {  // no such kind: leave the button as it is
            co_await WaitForSeconds{0.1f};
            continue;
        }
        if (Type) {
            ammountneeded = actualCoin->UpgradeWorth;
            // A worth upgrade has no maximum here; zero keeps it out of the branch for 100.
            chance = 0;
        } else {
            ammountneeded = actualCoin->UpgradeChance;
            chance = actualCoin->Chance;
        }
        if (chance == 100 && im->sprite != MaxButton) {
            im->sprite = MaxButton;
            co_await WaitForSeconds{0.1f};
            co_await WaitForSeconds{0.1f};
            continue;
        }
        if (chance < 100) {
            // Exactly enough is enough: 50 coins against a price of 50 turn the button green.
            if (GameManager::Coins >= ammountneeded && im->sprite != GreenButton) {
                im->sprite = GreenButton;
                co_await WaitForSeconds{0.1f};
                // A switch to green holds for both waits, 0.2 seconds, before coins are compared
                // again.
                co_await WaitForSeconds{0.1f};
                continue;
            }
            if (GameManager::Coins < ammountneeded && im->sprite != RedButton) im->sprite = RedButton;
        }
        co_await WaitForSeconds{0.1f};
    }
}
