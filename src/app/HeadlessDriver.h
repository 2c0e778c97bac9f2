#pragma once
// Runs the real game loop without a window at a fixed frame time, driven by a script
// of input commands, and prints the game state as JSON.
#include <functional>
#include <iosfwd>
#include <string>

#include "app/GameHost.h"
#include "platform/Render.h"
#include "platform/Result.h"

class HeadlessDriver {
public:
    using Screenshot = std::function<Status(const DrawList&, const std::string& path)>;
    HeadlessDriver(GameHost& host, float dt, Screenshot shot);

    /// Runs the script; returns 0, or 2 after printing a message naming the bad line.
    int RunScript(std::istream& in, std::ostream& out, std::ostream& err);
    void RunFrames(int n);
    void Dump(std::ostream& out);

private:
    Status Command(const std::string& line, std::ostream& out);
    void Frame();
    Result<GameObject*> Named(const std::string& name);

    GameHost& host_;
    float dt_;
    Screenshot shot_;
};
