/*
 * Writes the Best Coin row's label from the process-wide booster state.
 */
#include "game/boosters/BestCoinEffectText.h"

#include <cmath>

#include "game/boosters/BoosterManager.h"
#include "game/core/GameManager.h"

std::string BestCoinEffectText::TextFor(bool effect, float effectLeft, bool coolingDown) {
    // Tested first, since the 10 s effect starts together with the 60 s row timer; 9.2 s left
    // shows 10.
    if (effect && effectLeft > 0) return "Working: " + std::to_string(int(std::ceil(effectLeft))) + " s";
    if (coolingDown) return "Cooldown";
    return "";
}

void BestCoinEffectText::Update(float) {
    if (Label* l = Text.get())
        l->text = TextFor(GameManager::isBestCoin, GameManager::TimeLeftOnBC, BoosterManager::isBCash);
}
