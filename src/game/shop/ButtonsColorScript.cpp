/*
 * Copies the price, and for "WCC" the chance, from GameManager, then writes the picture only when
 * it has to change.
 */
#include "game/shop/ButtonsColorScript.h"

#include "game/core/GameManager.h"

void ButtonsColorScript::Update(float) {
    using G = GameManager;
    if (NameToLookAt == "CPC") {
        ammountneeded = G::UpgradeCPCPrice;
    } else if (NameToLookAt == "WCC") {
        ammountneeded = G::UpgradeWingCoinChance;
        chance = G::WingCoinChance;
    }
    Image* im = ButtonImage.get();
    if (!im) return;
    if (chance == 100 && im->sprite != MaxButton) {
        im->sprite = MaxButton;
        return;
    }
    // Reached at 100 once the max picture is set; stopping here keeps the price tests from
    // recolouring it.
    if (chance >= 100) return;
    if (G::Coins >= ammountneeded && im->sprite != GreenButton) {
        im->sprite = GreenButton;
        return;
    }
    if (G::Coins < ammountneeded && im->sprite != RedButton) im->sprite = RedButton;
}
