#pragma once
// Colours one worth or chance upgrade button of a coin row: green when affordable,
// red when not, max when the kind's chance is full. It re-checks on its own routine
// ten times a second and pauses a little longer after turning green or max.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "game/coins/CoinBaseRuntime.h"
#include "services/BigInt.h"

class ButtonColorForCoins : public Component {
public:
    std::string NameToLookAt;  // the row's kind
    bool Type = true;          // true: worth button, false: chance button
    std::string RedButton = "ui/btn_red.svg";
    std::string GreenButton = "ui/btn_green.svg";
    std::string MaxButton = "ui/btn_max.svg";
    Ref<Image> ButtonImage;
    BigInteger ammountneeded = 0;
    BigInteger chance = 0;
    /// Held by sharing, so a catalogue rebuild cannot pull the entry away mid-check.
    std::shared_ptr<CoinBaseRuntime> actualCoin;

    /// Runs when the button is first shown (rows of later levels start hidden).
    void Start() override;
    Routine RenderButtons();
};
