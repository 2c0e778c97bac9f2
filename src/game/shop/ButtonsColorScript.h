#pragma once
// Colours the coins-per-tap or winged-coin button of the shop every frame: green when
// the balance covers the price, red when it does not, max once the chance is full.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class ButtonsColorScript : public Component {
public:
    std::string NameToLookAt;  // "CPC" or "WCC"
    std::string RedButton = "ui/btn_red.svg";
    std::string GreenButton = "ui/btn_green.svg";
    std::string MaxButton = "ui/btn_max.svg";
    Ref<Image> ButtonImage;
    BigInteger ammountneeded = 0;
    BigInteger chance = 0;  // stays 0 for "CPC", so that button never shows max

    void Update(float dt) override;
};
