#pragma once
// The Instant Cash row says what the booster would pay now (an hour of the offline
// earnings), or that it pays nothing until a mini game works, before the player
// watches the ad for it. Refreshed twice a second.
#include <string>

#include "engine/Component.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class InstantCashHint : public Component {
public:
    static constexpr const char* kNothingYet = "Pays 0: buy a mini game";
    Ref<Label> Text;

    void Update(float dt) override;
    /// The row's text for an amount of `pay` coins.
    static std::string TextFor(const BigInteger& pay);

private:
    float untilRefresh_ = 0;
};
