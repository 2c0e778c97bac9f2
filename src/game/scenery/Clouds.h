#pragma once
// One drifting cloud. It picks its own size and pace, outlives scene changes and goes
// once it has left the screen on the right. The step is per frame on purpose, so the
// drift speed follows the frame rate.
#include "engine/Component.h"

class Clouds : public Component {
public:
    /// World units moved each frame (drawn at run time).
    float randomForce = 0;
    /// The cloud's scale (drawn at run time).
    float randomScale = 0;

    void Start() override;
    void Update(float dt) override;
};
