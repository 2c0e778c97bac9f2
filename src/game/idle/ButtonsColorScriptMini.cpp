/*
 * Each frame looks up the watched kind's price and swaps the button's sprite to match whether the
 * player has both the coins and a free roster slot. An unknown name leaves the last price, at
 * first 0.
 */
#include "game/idle/ButtonsColorScriptMini.h"

#include "game/core/GameManager.h"
#include "game/idle/IdleManager.h"

void ButtonsColorScriptMini::Start() { IdleManger = IdleManager::Find(); }

void ButtonsColorScriptMini::Update(float) {
    using G = GameManager;
    if (NameToLookAt == "Minigameone")
        ammountneeded = G::MiniGameOnePrice;
    else if (NameToLookAt == "Minigametwo")
        ammountneeded = G::MiniGameTwoPrice;
    else if (NameToLookAt == "Minigamethree")
        ammountneeded = G::MiniGameThreePrice;
    else if (NameToLookAt == "Minigamefour")
        ammountneeded = G::MiniGameFourPrice;
    else if (NameToLookAt == "Minigamefive")
        ammountneeded = G::MiniGameFivePrice;
    else if (NameToLookAt == "Minigamesix")
        ammountneeded = G::MiniGameSixPrice;

    Image* image = ButtonImage.get();
    if (!image) return;
    // Without a manager the roster counts as empty, so only the price and the maximum decide.
    const size_t owned = IdleManger ? IdleManger->MiniGame.size() : 0;
    const bool roomLeft = G::MaxMiniGames > owned;
    // Sprites are assigned only when they differ from the current one.
    if (G::Coins >= ammountneeded && roomLeft && image->sprite != GreenButton) {
        image->sprite = GreenButton;
        return;
    }
    if ((G::Coins < ammountneeded || !roomLeft) && image->sprite != RedButton) image->sprite = RedButton;
}
