#pragma once
// Draws what the services leave to the game to show, from the state they expose: the
// full-screen "video" of an ad (placement, seconds to the reward, a close control that
// skips it) and short toast messages that fade out. Lives on its own canvas above everything, across scenes.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/UI.h"

class AdOverlay : public Component {
public:
    static constexpr float kToastSeconds = 2.5f;
    static constexpr float kToastFadeSeconds = 0.6f;

    Ref<GameObject> Video;
    Ref<Label> VideoPlacement;
    Ref<Label> VideoCountdown;
    Ref<GameObject> Toast;
    Ref<Image> ToastBackground;
    Ref<Label> ToastText;

    void Awake() override;
    void Update(float dt) override;
    bool RunsWhileSuspended() const override { return true; }

    /// The message on screen ("" when none).
    const std::string& CurrentToast() const { return toast_; }

private:
    void UpdateVideo();
    void UpdateToast(float dt);
    std::string toast_;
    float toastLeft_ = 0;
};
