#pragma once
// Turns the glow behind the block at a steady angular speed, whatever the frame rate.
#include "engine/Component.h"

class Glowrotor : public Component {
public:
    /// Current angle in degrees.
    float z = 0;
    /// Degrees per second (set in the scene).
    float rotspeed = 25;

    void Update(float dt) override;
};
