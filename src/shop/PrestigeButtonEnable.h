#pragma once
// Enables the long-press prestige button once the tested kind has reached its chance,
// and shows the green or red prestige picture; re-checks ten times a second.
#include <cstdint>
#include <memory>
#include <string>

#include "coins/CoinBaseRuntime.h"
#include "coins/LongClickButton.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/UI.h"

class PrestigeButtonEnable : public Component {
public:
    std::string PrestigeGreen = "ui/prestige_green.svg";
    std::string PrestigeRed = "ui/prestige_red.svg";
    int32_t ChanceRequiered = 0;
    std::string Coin;
    Ref<LongClickButton> MeButton;
    Ref<Image> MeImage;
    std::shared_ptr<CoinBaseRuntime> CoinToLookAt;

    void Start() override;
    Routine ToggleAbleToPrestige();
};
