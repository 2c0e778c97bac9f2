/*
 * Sells the tubes in a fixed order and refreshes their prices and the balance each frame. Each
 * button method gives Buy its tube's place, price and three gains; Buy compares the place with
 * GameManager::Röhrentype and moves that on by one, so at most one tube is for sale at a time. The
 * gains land in GameManager's fields, where MaxMiniGames limits the mini game shop and
 * CoinsMaxPerQ caps IdleManager's queue.
 */
#include "game/idle/IdleTubeShopManager.h"

#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/shop/PrestigeManager.h"

void IdleTubeShopManager::Start() {
    // Only one of these calls runs, so level 2 asks for both extra offers itself rather than
    // adding to level 1's.
    if (PrestigeManager::CurrentLevel == 1) SetIdleTubeHeight(2146.515f, 1);
    if (PrestigeManager::CurrentLevel == 2) SetIdleTubeHeight(2506.13f, 2);
}

void IdleTubeShopManager::Update(float) {
    using G = GameManager;
    auto show = [](const Ref<Label>& l, const BigInteger& v) {
        if (Label* x = l.get()) x->text = G::MakeCommaStellen(bigint::ToText(v));
    };
    show(RedPipePriceText, G::TubeOnePrice);
    show(HyperPipePriceText, G::TubeTwoPrice);
    show(LightningPipePriceText, G::TubeThreePrice);
    show(SuperSonicPipePriceText, G::TubeFourPrice);
    show(NuclearPipePriceText, G::TubeFivePrice);
    show(CrystalPipePriceText, G::TubeSixPrice);
    show(QuickSandPipePriceText, G::TubeSevenPrice);
    show(Money, G::Coins);
    if (world().BackKeyHeld()) LeaveTubeShop();
}

// The last three arguments are added to the present values, not set as new totals. The price is
// read only, so a purchase does not raise it.
void IdleTubeShopManager::Buy(int32_t current, const BigInteger& price, int maxMiniGames, int speed, int capacity) {
    using G = GameManager;
    G* gm = G::Controller();
    // Equality keeps the order and stops a tube from being bought twice: at Röhrentype 3 only
    // BuyTubeThree passes, and afterwards the value is 4, so a second press is refused.
    if (G::Coins >= price && G::Röhrentype == current) {
        if (gm) gm->PlayAudioBuy();
        G::Röhrentype += 1;
        G::MaxMiniGames += maxMiniGames;
        G::CoinSpeedInPipe += speed;
        G::CoinsMaxPerQ += capacity;
        G::Coins -= price;
    } else if (gm) {
        gm->PlayAudioCantBuy();
    }
    // Refused or not, the whole state is stored.
    if (gm) gm->SaveAllVars();
}

// Together the seven tubes add 82 mini game places, 19 speed and 1400 queue capacity to the
// starting values.
void IdleTubeShopManager::BuyTubeOne() { Buy(1, GameManager::TubeOnePrice, 5, 3, 25); }
void IdleTubeShopManager::BuyTubeTwo() { Buy(2, GameManager::TubeTwoPrice, 5, 3, 50); }
void IdleTubeShopManager::BuyTubeThree() { Buy(3, GameManager::TubeThreePrice, 7, 3, 100); }
void IdleTubeShopManager::BuyTubeFour() { Buy(4, GameManager::TubeFourPrice, 10, 3, 125); }
void IdleTubeShopManager::BuyTubeFive() { Buy(5, GameManager::TubeFivePrice, 30, 3, 200); }
void IdleTubeShopManager::BuyTubeSix() { Buy(6, GameManager::TubeSixPrice, 15, 2, 400); }
void IdleTubeShopManager::BuyTubeSeven() { Buy(7, GameManager::TubeSevenPrice, 10, 2, 500); }

void IdleTubeShopManager::SetIdleTubeHeight(float height, int32_t newPipes) {
    if (GameObject* c = ScrollContent.get()) c->rect.size = Vec2(kShopContentWidth, height);
    // Reveals the first newPipes entries, or fewer when the list is shorter; an entry whose object
    // is gone is passed over.
    for (int32_t i = 0; i < newPipes && size_t(i) < AllExtraPipes.size(); ++i)
        if (GameObject* o = AllExtraPipes[size_t(i)].get()) o->SetActive(true);
}

void IdleTubeShopManager::LeaveTubeShop() {
    if (GameManager* gm = GameManager::ByName()) {
        gm->GotoIdle();
        gm->PlayAudioNavigaetBack();
    }
}
