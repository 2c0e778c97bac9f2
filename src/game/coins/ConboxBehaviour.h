#pragma once
// The tap block. A press enlarges it and sends the four menu buttons away; the release
// flings CoinsPerClick coins upward out of it; half a second after the last press the
// buttons come back.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/World.h"

class ConboxBehaviour : public Component {
public:
    Template Coin;
    Ref<GameObject> ButtonShop, ButtonIdle, ButtonBoost, ButtonSettings;
    Ref<GameObject> clone;
    float RandomVelocity = 0;
    float TweenButtons = 0;
    bool toggleButtons = false;
    /// Tap sounds to pick from at random on each release (all the same clip is fine).

    void OnPointerDown() override;
    void OnPointerUp() override;
    void Update(float dt) override;

    static constexpr float kPressedScale = 0.4f;
    static constexpr float kRestingScale = 0.35f;
    static constexpr float kButtonsAwayFor = 0.5f;

private:
    void MoveButtons(bool away);
};
