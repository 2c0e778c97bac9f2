#pragma once
// A short sideways shake of a button whose purchase was refused (with the refusal
// sound): a third of a second, a few swings that die away, then the button sits where
// it was. A second refusal during a shake starts it over from the same rest place.
#include "engine/Component.h"
#include "engine/GameObject.h"

class ButtonShake : public Component {
public:
    static constexpr float kDuration = 0.3f;
    static constexpr float kAmplitude = 18;  // canvas units (a tenth of that for world buttons)

    /// Starts (or restarts) the shake on `button`.
    static void On(GameObject* button);
    /// The sideways offset `t` seconds into a shake (0 from kDuration on).
    static float Offset(float t);
    bool Running() const { return running_; }

    void Update(float dt) override;
    void OnDestroy() override;

private:
    void Place(float offset);
    bool running_ = false;
    float t_ = 0;
    float restX_ = 0;
};
