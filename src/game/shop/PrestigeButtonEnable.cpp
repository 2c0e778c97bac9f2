/*
 * Finds the entry named by Coin once at start, then a repeating routine compares its chance with
 * ChanceRequiered and switches picture and button together.
 */
#include "game/shop/PrestigeButtonEnable.h"

#include "game/coins/CoinsManager.h"

void PrestigeButtonEnable::Start() {
    // Switched off first because the routine touches Interactable only when the picture changes,
    // which an already red picture would not trigger.
    if (LongClickButton* b = MeButton.get()) b->Interactable = false;
    if (CoinsManager::AllCoins)
        for (auto& e : *CoinsManager::AllCoins)
            if (e->Name == Coin) {
                CoinToLookAt = e;
                break;
            }
    StartCoroutine(ToggleAbleToPrestige());
}

Routine PrestigeButtonEnable::ToggleAbleToPrestige() {
    for (;;) {
        Image* im = MeImage.get();
        LongClickButton* b = MeButton.get();
        if (CoinToLookAt && im) {
            if (CoinToLookAt->Chance >= ChanceRequiered && im->sprite != PrestigeGreen) {
                im->sprite = PrestigeGreen;
                if (b) b->Interactable = true;
            } else if (CoinToLookAt->Chance < ChanceRequiered && im->sprite != PrestigeRed) {
                im->sprite = PrestigeRed;
                if (b) b->Interactable = false;
            }
        }
        co_await WaitForSeconds{0.1f};
    }
}
