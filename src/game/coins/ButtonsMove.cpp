/*
 * Moves a button between its two heights while fading its sprite out or in, using the world's
 * tweens.
 */
#include "game/coins/ButtonsMove.h"

#include "engine/Tween.h"
#include "engine/UI.h"
#include "engine/World.h"

void ButtonsMove::MoveButton(float time) {
    Tweens& tw = world().tweens();
    tw.TimeScale(tw.MoveY(gameObject(), kAwayY, 1.0f), time, 1.5f);
    // The fade is optional: a button without a SpriteRenderer only moves.
    if (auto* sr = GetComponent<SpriteRenderer>()) tw.TimeScale(tw.Fade(sr, 0.0f, 0.5f), time, 1.5f);
}

void ButtonsMove::MoveBack(float time) {
    Tweens& tw = world().tweens();
    tw.TimeScale(tw.MoveY(gameObject(), kHomeY, 1.0f), time, 1.5f);
    if (auto* sr = GetComponent<SpriteRenderer>()) tw.TimeScale(tw.Fade(sr, 1.0f, 0.5f), time, time + 1.5f);
}
