#pragma once
// Runs the real game loop without a window at a fixed frame time, driven by a script
// of input commands, and prints the game state as JSON.
#include "app/ScriptDriver.h"

class HeadlessDriver : public ScriptDriver {
public:
    using ScriptDriver::ScriptDriver;
    void Frame() override;

protected:
    void Press(GameObject* o) override;
    void Release(GameObject* o) override;
    void PressBack() override;
    void SetAway(bool away) override;
};
