#pragma once
// The look of a mini game buy button: green while the purchase would go through, red
// while it would be refused (too little money or the roster full). The look never
// blocks a press; a refused purchase answers with its own sound.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "services/BigInt.h"

class IdleManager;

class ButtonsColorScriptMini : public Component {
public:
    /// "Minigameone" .. "Minigamesix": the kind whose price the button watches.
    std::string NameToLookAt;
    std::string RedButton = "ui/btn_red.svg";
    std::string GreenButton = "ui/btn_green.svg";
    Ref<Image> ButtonImage;
    BigInteger ammountneeded = 0;
    Ref<IdleManager> IdleManger;

    void Start() override;
    void Update(float dt) override;
};
