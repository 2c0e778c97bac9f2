#pragma once
// Runs input scripts against the game, one command per line, at a fixed frame time, and
// prints the game state as JSON. The commands are the same with and without a window;
// the two drivers differ only in how input reaches the world and how a frame is run:
// the headless driver hands presses to the world directly, the window pushes them
// through SDL's event queue as a player's mouse would.
#include <functional>
#include <iosfwd>
#include <string>

#include "app/GameHost.h"
#include "engine/Render.h"
#include "services/Result.h"

class ScriptDriver {
public:
    using Screenshot = std::function<Status(const DrawList&, const std::string& path)>;
    ScriptDriver(GameHost& host, float dt, Screenshot shot);
    virtual ~ScriptDriver() = default;
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    /// Runs the script; returns 0, or 2 after printing a message naming the bad line.
    int RunScript(std::istream& in, std::ostream& out, std::ostream& err);
    void RunFrames(int n);
    void Dump(std::ostream& out);
    /// One frame at the fixed frame time; the clock moves with it, also in the background.
    virtual void Frame() = 0;
    /// True once the run cannot go on (the window was closed).
    virtual bool Ended() const { return false; }

protected:
    // Input for the next frame.
    virtual void Press(GameObject* o) = 0;
    /// Lets go over the object: a click when it was the object pressed.
    virtual void Release(GameObject* o) = 0;
    virtual void PressBack() = 0;
    /// Going to the background (true) or coming back (false).
    virtual void SetAway(bool away) = 0;
    /// A file dropped on the game (headless: straight to the system services).
    virtual Status DropFile(const std::string& path);

    GameHost& host_;
    float dt_;

private:
    /// One script line split into its command and up to three arguments.
    struct Args {
        std::string cmd, a, b, extra;
        const std::string& line;
        std::ostream& out;
    };
    Status Command(const std::string& line, std::ostream& out);
    static Status NoArgs(const Args& a);
    Status CmdFrames(const Args& a);
    Status CmdWait(const Args& a);
    Status CmdPressRelease(const Args& a);
    Status CmdHold(const Args& a);
    Status CmdTap(const Args& a);
    Status CmdTapWing(const Args& a);
    Status CmdKey(const Args& a);
    Status CmdAway(const Args& a);
    Status CmdClock(const Args& a);
    Status CmdClipboard(const Args& a);
    Status CmdDrop(const Args& a);
    Status CmdCrash(const Args& a);
    Status CmdDump(const Args& a);
    Status CmdScreenshot(const Args& a);
    Status CmdAd(const Args& a);
    Result<GameObject*> Named(const std::string& name);
    Screenshot shot_;
};

/// Where an object is on the canvas: the centre of a UI object's rectangle, or the spot
/// where a world object is drawn.
Vec2 CanvasPositionOf(World& w, const GameObject* o);
