#pragma once
// Bodies with a velocity and gravity (-9.81 units/s^2 on y), integrated once per frame.
// No collisions: the game's coins only fly and fall.
#include "engine/Component.h"
#include "engine/Math.h"

class Body : public Component {
public:
    void Awake() override;
    void OnDestroy() override;
    virtual void Integrate(float dt) = 0;
};

/// The 2D body of tapped coins.
class Rigidbody2D : public Body {
public:
    Vec2 velocity;
    float gravityScale = 1;
    void Integrate(float dt) override;
};

/// The 3D-style body that tube coins get when they leave the tube.
class Rigidbody : public Body {
public:
    Vec3 velocity;
    bool useGravity = true;
    void Integrate(float dt) override;
};

inline constexpr float kGravity = -9.81f;
