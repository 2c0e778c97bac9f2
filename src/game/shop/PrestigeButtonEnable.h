#pragma once
// Enables the long-press prestige button once the tested kind has reached its chance,
// and shows the green or red prestige picture; re-checks ten times a second.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "game/coins/CoinBaseRuntime.h"
#include "game/coins/LongClickButton.h"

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
