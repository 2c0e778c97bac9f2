/*
 * Previews the Instant Cash pay with CreateOfflineCash, the same call GiveInstantCash credits.
 */
#include "game/boosters/InstantCashHint.h"

#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"

std::string InstantCashHint::TextFor(const BigInteger& pay) {
    if (pay <= 0) return kNothingYet;
    return "Pays " + GameManager::MakeCommaStellen(bigint::ToText(pay)) + " now";
}

void InstantCashHint::Update(float dt) {
    untilRefresh_ -= dt;
    if (untilRefresh_ > 0) return;
    // The wait starts at 0, so the first update fills the label.
    untilRefresh_ = 0.5f;
    if (Label* l = Text.get()) l->text = TextFor(CoinsManager::CreateOfflineCash());
}
