/*
 * Compares the button's sprite with two picture names every frame; any other picture clears and
 * hides the mark.
 */
#include "game/shop/AffordMark.h"

void AffordMark::Update(float) {
    Image* button = ButtonImage.get();
    Image* mark = Mark.get();
    if (!button || !mark) return;
    const bool yes = button->sprite == GreenButton, no = button->sprite == RedButton;
    mark->sprite = yes ? kYes : no ? kNo : "";
    mark->enabled = yes || no;
}
