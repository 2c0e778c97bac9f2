#pragma once
// The look of a tube buy button: "BUY" in green when the tube is the next one and
// affordable, "BUY" in red while a tube not yet owned is unaffordable, "BOUGHT" in green
// once owned. The look never blocks a press.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class ButtonsColorScriptTubes : public Component {
public:
    /// "RedTube" .. "QuickSandTube": the tube the button sells.
    std::string NameToLookAt;
    std::string RedButton = "ui/btn_red.svg";
    std::string GreenButton = "ui/btn_green.svg";
    Ref<Image> ButtonImage;
    BigInteger ammountneeded = 0;
    /// The tube number buying this tube leads to.
    int32_t TubeType = 0;
    /// The button's caption.
    Ref<Label> Schrift;

    void Update(float dt) override;
};
