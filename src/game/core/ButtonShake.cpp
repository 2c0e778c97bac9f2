/*
 * Puts a shake component on a button on demand and each frame moves the button along a fading sine
 * around its rest place.
 */
#include "game/core/ButtonShake.h"

#include <cmath>
#include <numbers>

void ButtonShake::On(GameObject* button) {
    if (!button) return;
    auto* s = button->GetComponent<ButtonShake>();
    if (!s) s = button->AddComponent<ButtonShake>();
    // Mid-shake the position already includes an offset, so storing it again would leave the
    // button displaced.
    if (!s->running_) s->restX_ = button->isUI ? button->rect.position.x : button->localPosition.x;
    s->running_ = true;
    s->t_ = 0;
}

float ButtonShake::Offset(float t) {
    if (t < 0 || t >= kDuration) return 0;
    const float fade = 1 - t / kDuration;
    // Four full swings: at t = 0.01875 the sine is 1 and fade is 0.9375, giving 16.875.
    return kAmplitude * fade * std::sin(2 * std::numbers::pi_v<float> * 4 * t / kDuration);
}

void ButtonShake::Place(float offset) {
    GameObject* o = gameObject();
    if (o->isUI)
        o->rect.position.x = restX_ + offset;
    else
        o->localPosition.x = restX_ + offset / 100;
}

void ButtonShake::Update(float dt) {
    if (!running_) return;
    t_ += dt;
    if (t_ >= kDuration) {
        running_ = false;
        Place(0);
        return;
    }
    Place(Offset(t_));
}

void ButtonShake::OnDestroy() {
    if (running_) Place(0);
}
