#pragma once
// A button that acts only when held: while held a fill picture grows and a rising
// sound plays, and a hold longer than requiredHoldTime runs the long-press handlers
// once. A plain click runs the click handlers. While not Interactable a hold does nothing.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class LongClickButton : public Component {
public:
    bool pointerDown = false;
    float pointerDownTimer = 0;
    bool isplayingRise = false;
    float requiredHoldTime = 2;
    bool Interactable = true;
    std::vector<std::function<void()>> onLongClick;
    std::vector<std::function<void()>> onClick;
    Ref<Image> fillImage;

    void Update(float dt) override;
    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnPointerClick() override;
    bool HandlesPointer() const override { return true; }
    // Only the release ends a hold: a finger drifting inside the shop's list must not cancel it.
    bool KeepsPressWhileMoving() const override { return true; }

    void Reset();
    /// Bound in the scene to the press: a button that cannot act says so with the refusal tone.
    void MakeCorrectSound();
};
