#pragma once
// Runs the real game loop without a window at a fixed frame time, driven by a script
// of input commands, and prints the game state as JSON. Frames and input go through the
// headless backend.
#include "app/ScriptDriver.h"
#include "backends/headless/HeadlessBackend.h"

class HeadlessDriver : public ScriptDriver {
public:
    HeadlessDriver(GameHost& host, float dt, Screenshot shot)
        : ScriptDriver(host, dt, std::move(shot)), backend_(host.world(), dt, host.manualClock()) {}
    void Frame() override;

protected:
    void Press(GameObject* o) override { backend_.Press(o); }
    void Release(GameObject* o) override { backend_.Release(o); }
    void PressBack() override { backend_.PressBack(); }
    void SetAway(bool away) override { backend_.SetAway(away); }

private:
    HeadlessBackend backend_;
};
