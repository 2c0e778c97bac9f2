#pragma once
// The backend of a run without a window: frames at a fixed time step, input handed to
// the world directly, and a scripted clock that moves with game time. Nothing is drawn
// (a screenshot renders the world's draw list elsewhere).
#include <functional>

#include "engine/World.h"
#include "services/Clock.h"

class HeadlessBackend {
public:
    /// `clock` may be null (a run on the machine's clock).
    HeadlessBackend(World& world, float dt, ManualClock* clock) : world_(world), dt_(dt), clock_(clock) {}

    /// One frame: `step` runs it (the host's step) unless the app is in the background,
    /// where the game is suspended as on a phone; the clock moves in either case.
    void Frame(const std::function<void(float dt)>& step);

    void Press(GameObject* o);
    /// Lets go over the object: a click when it was the object pressed.
    void Release(GameObject* o);
    void PressBack();
    /// Going to the background (true) or coming back (false).
    void SetAway(bool away);

private:
    World& world_;
    float dt_;
    ManualClock* clock_;
};
