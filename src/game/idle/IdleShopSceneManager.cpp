/*
 * Sells mini games and refreshes the balance and the six prices each frame. The button methods
 * differ only in the price, growth factor and kind they pass to Buy, which checks, charges, raises
 * the price, extends IdleManager's roster and saves, or takes it all back. The prices are
 * GameManager's own fields, so raising one here also makes the idle scene's upgrade to that kind
 * dearer, where there is one.
 */
#include "game/idle/IdleShopSceneManager.h"

#include "services/Log.h"

#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/idle/IdleManager.h"
#include "game/idle/SavingMiniGames.h"
#include "game/shop/PrestigeManager.h"
#include "services/SaveCommit.h"

void IdleShopSceneManager::Start() {
    idleManager = IdleManager::Find();
    // Levels 1 and 2 each set their own list height and number of extra offers. At any other level
    // neither call is made and the scene's layout stands.
    if (PrestigeManager::CurrentLevel == 1) SetIdleTubeHeight(1763.929f, 1);
    if (PrestigeManager::CurrentLevel == 2) SetIdleTubeHeight(2113.445f, 2);
}

void IdleShopSceneManager::Update(float) {
    using G = GameManager;
    auto show = [](const Ref<Label>& l, const BigInteger& v) {
        if (Label* x = l.get()) x->text = G::MakeCommaStellen(bigint::ToText(v));
    };
    show(MoneyText, G::Coins);
    show(MiniGameOnePriceText, G::MiniGameOnePrice);
    show(MiniGameTwoPriceText, G::MiniGameTwoPrice);
    show(MiniGameThreePriceText, G::MiniGameThreePrice);
    show(MiniGameFourPriceText, G::MiniGameFourPrice);
    show(MiniGameFivePriceText, G::MiniGameFivePrice);
    show(MiniGameSixPriceText, G::MiniGameSixPrice);
    if (world().BackKeyHeld()) LeaveShopIdle();
}

void IdleShopSceneManager::Buy(BigInteger& price, int growth, const char* kind) {
    using G = GameManager;
    G* gm = G::Controller();
    IdleManager* im = idleManager.get();
    // The balance may equal the price, but the roster must be below the limit: with a limit of 5,
    // a fifth mini game can be bought and a sixth is refused.
    if (im && G::Coins >= price && G::MaxMiniGames > im->MiniGame.size()) {
        if (gm) gm->PlayAudioBuy();
        SaveBatch batch(world().platform().saves);
        const SaveCommit::Staged stagedBefore = G::StagedBeforePurchase();
        // Charge first, raise after: at a price of 100 and a growth of 3 the player pays 100 and
        // the next one costs 300. In the other order this purchase would already cost 300.
        G::Coins -= price;
        price *= growth;
        im->MiniGame.emplace_back(kind);
        // The roster and the balance and price are saved together, at once.
        im->SaveIdleVars();
        // The commit runs only once the roster has been written. CoinsPerSecond is not raised
        // here; IdleManager recounts it when the idle scene loads.
        if (SavingMiniGames::SavedMiniGames(im->MiniGame) && G::CommitPurchase(stagedBefore)) return;
        // The mini game could not be kept: take the purchase back rather than charge
        // for something the next load would not have.
        im->MiniGame.pop_back();
        // Undone in reverse order: the price must be back at its old value before it is refunded.
        // The division is exact because the price was just multiplied by the same factor.
        price /= growth;
        G::Coins += price;
        G::PurchaseTakenBack();
        return;
    } else if (gm) {
        gm->PlayAudioCantBuy();
    }
}

// The first three kinds triple in price with each purchase, the last three quadruple.
void IdleShopSceneManager::BuyMiniGameOne() { Buy(GameManager::MiniGameOnePrice, 3, "MiniGame1"); }
void IdleShopSceneManager::BuyMiniGameTwo() { Buy(GameManager::MiniGameTwoPrice, 3, "MiniGame2"); }
void IdleShopSceneManager::BuyMiniGameThree() { Buy(GameManager::MiniGameThreePrice, 3, "MiniGame3"); }
void IdleShopSceneManager::BuyMiniGameFour() { Buy(GameManager::MiniGameFourPrice, 4, "MiniGame4"); }
void IdleShopSceneManager::BuyMiniGameFive() { Buy(GameManager::MiniGameFivePrice, 4, "MiniGame5"); }
void IdleShopSceneManager::BuyMiniGameSix() { Buy(GameManager::MiniGameSixPrice, 4, "MiniGame6"); }

void IdleShopSceneManager::SetIdleTubeHeight(float height, int32_t newmgs) {
    if (GameObject* c = ScrollContent.get()) c->rect.size = Vec2(kShopContentWidth, height);
    // Stops at the end of the list, so asking for more offers than exist is harmless. Offers are
    // only switched on here, so they must start hidden in the scene.
    for (int32_t i = 0; i < newmgs && size_t(i) < AllExtraMGS.size(); ++i)
        if (GameObject* o = AllExtraMGS[size_t(i)].get()) o->SetActive(true);
}

void IdleShopSceneManager::LeaveShopIdle() {
    if (GameManager* gm = GameManager::ByName()) {
        gm->GotoIdle();
        gm->PlayAudioNavigaetBack();
    }
}
