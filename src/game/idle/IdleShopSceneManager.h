#pragma once
// Controller of the mini game shop: sells the six kinds (each purchase raises that
// kind's price), shows the balance and prices, and reveals the higher kinds' offers from
// the prestige levels that unlock them.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class IdleManager;

class IdleShopSceneManager : public Component {
public:
    Ref<Label> MoneyText;
    Ref<IdleManager> idleManager;
    Ref<Label> MiniGameOnePriceText, MiniGameTwoPriceText, MiniGameThreePriceText;
    Ref<Label> MiniGameFourPriceText, MiniGameFivePriceText, MiniGameSixPriceText;
    /// Offers hidden until a prestige level reveals them (entry 0 from level 1, entry 1
    /// from level 2).
    std::vector<Ref<GameObject>> AllExtraMGS;
    Ref<GameObject> ScrollContent;

    void Start() override;
    void Update(float dt) override;

    void BuyMiniGameOne();
    void BuyMiniGameTwo();
    void BuyMiniGameThree();
    void BuyMiniGameFour();
    void BuyMiniGameFive();
    void BuyMiniGameSix();
    void SetIdleTubeHeight(float height, int32_t newmgs);
    void LeaveShopIdle();

private:
    void Buy(BigInteger& price, int growth, const char* kind);
};
