#pragma once
// Controller of the tube shop: sells the seven tubes strictly one after the other; each
// raises the mini game limit, the coins' speed in the tube and the queue's capacity.
// Higher tubes' offers appear from the prestige levels that unlock them.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class IdleTubeShopManager : public Component {
public:
    Ref<Label> RedPipePriceText, HyperPipePriceText, LightningPipePriceText, SuperSonicPipePriceText;
    Ref<Label> NuclearPipePriceText, CrystalPipePriceText, QuickSandPipePriceText;
    Ref<Label> Money;
    /// Offers hidden until a prestige level reveals them (entry 0 from level 1, entry 1
    /// from level 2).
    std::vector<Ref<GameObject>> AllExtraPipes;
    Ref<GameObject> ScrollContent;

    void Start() override;
    void Update(float dt) override;

    void BuyTubeOne();
    void BuyTubeTwo();
    void BuyTubeThree();
    void BuyTubeFour();
    void BuyTubeFive();
    void BuyTubeSix();
    void BuyTubeSeven();
    void SetIdleTubeHeight(float height, int32_t newPipes);
    void LeaveTubeShop();

private:
    /// Buys the tube that takes `Röhrentype` from `current` to `current` + 1.
    void Buy(int32_t current, const BigInteger& price, int maxMiniGames, int speed, int capacity);
};
