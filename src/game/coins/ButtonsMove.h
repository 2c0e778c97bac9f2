#pragma once
// Slides one world-space menu button out of the way while the player taps the block,
// and back again; each button's animation speeds up towards its own factor.
#include "engine/Component.h"

class ButtonsMove : public Component {
public:
    void MoveButton(float time);
    void MoveBack(float time);

    static constexpr float kAwayY = -6.0f;
    static constexpr float kHomeY = -4.0f;
};
