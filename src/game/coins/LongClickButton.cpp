/*
 * Times a hold on the button and fires its handlers. OnPointerDown only sets a flag; Update does
 * the counting, and both a completed hold and a release go through Reset, which clears the timer,
 * the sound flag and the fill.
 */
#include "game/coins/LongClickButton.h"

#include "game/core/ButtonShake.h"
#include "game/core/GameManager.h"

namespace {
void RunAll(const std::vector<std::function<void()>>& handlers) {
    auto copy = handlers;  // a handler may change the list (or leave the scene)
    for (auto& h : copy)
        if (h) h();
}
}  // namespace

void LongClickButton::OnPointerDown() { pointerDown = true; }

void LongClickButton::Update(float dt) {
    // While not Interactable the timer stands still but the press is kept, so counting resumes if
    // the button becomes usable under the finger.
    if (!pointerDown || !Interactable) return;
    if (!isplayingRise) {
        isplayingRise = true;
        if (auto* gm = GameManager::Controller()) gm->PlayAudioRise();
    }
    pointerDownTimer += dt;
    if (pointerDownTimer > requiredHoldTime) {
        RunAll(onLongClick);
        // Clears pointerDown too, so a finger that stays down does not fire again until a new
        // press.
        Reset();
    }
    if (Image* fill = fillImage.get())
        fill->fillAmount = requiredHoldTime > 0 ? pointerDownTimer / requiredHoldTime : 0;
}

void LongClickButton::Reset() {
    pointerDown = false;
    isplayingRise = false;
    pointerDownTimer = 0;
    if (Image* fill = fillImage.get()) fill->fillAmount = 0;
}

void LongClickButton::OnPointerUp() {
    Reset();
    // After a press on a button that cannot act, the release leaves the refusal tone alone.
    if (Interactable)
        if (auto* gm = GameManager::Controller()) gm->StopAudioCantBuy();
}

void LongClickButton::OnPointerClick() { RunAll(onClick); }

void LongClickButton::MakeCorrectSound() {
    if (Interactable) return;
    if (auto* gm = GameManager::Controller()) gm->PlayAudioCantBuy();
    ButtonShake::On(gameObject());
}
