#pragma once
// Sends a cloud across the sky every one to three seconds. A scene keeps a single
// generator: when another one is around, the oldest goes, so clouds never come at
// twice the rate.
#include "engine/Component.h"
#include "engine/World.h"

class CloudGenerator : public Component {
public:
    /// Seconds until the next cloud (armed at run time).
    float RandomCooldown = 0;
    /// The cloud to copy (set in the scene).
    Template cloud;

    void Start() override;
    void Update(float dt) override;
};
