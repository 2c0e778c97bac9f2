#pragma once
// The shape beside an upgrade button's colour: a ticked disc while the button shows it
// can be bought (green), a crossed square while it cannot (red), nothing once it is at
// its maximum. It follows the button's picture, so colour and shape never disagree.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class AffordMark : public Component {
public:
    static constexpr const char* kYes = "ui/mark_yes.svg";
    static constexpr const char* kNo = "ui/mark_no.svg";
    Ref<Image> ButtonImage;  // the button whose picture tells the state
    Ref<Image> Mark;         // the shape drawn over the button's corner
    std::string GreenButton = "ui/btn_green.svg";
    std::string RedButton = "ui/btn_red.svg";

    void Update(float dt) override;
};
