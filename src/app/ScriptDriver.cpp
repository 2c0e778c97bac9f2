#include "app/ScriptDriver.h"

#include <cmath>
#include <csignal>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/StateJson.h"
#include "services/Ads.h"
#include "services/DesktopOs.h"

ScriptDriver::ScriptDriver(GameHost& host, float dt, Screenshot shot) : host_(host), dt_(dt), shot_(std::move(shot)) {}

void ScriptDriver::RunFrames(int n) {
    for (int i = 0; i < n && !Ended(); ++i) Frame();
}

void ScriptDriver::Dump(std::ostream& out) { out << GameStateJson(host_.world()).dump() << "\n" << std::flush; }

Result<GameObject*> ScriptDriver::Named(const std::string& name) {
    GameObject* o = host_.world().Find(name);
    if (!o) return MakeError("no active object named \"" + name + "\"");
    return o;
}

Vec2 CanvasPositionOf(World& w, const GameObject* o) {
    if (o->isUI) {
        float cx, cy, width, height;
        w.UIRectOf(o, cx, cy, width, height);
        return {cx, cy};
    }
    Vec3 p = o->Position();
    return WorldToCanvas({p.x, p.y});
}

namespace {
bool ParseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
        v = std::stod(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size() && std::isfinite(v);
}
}  // namespace

Status ScriptDriver::Command(const std::string& line, std::ostream& out) {
    std::istringstream ss(line);
    std::string cmd, a, b, extra;
    ss >> cmd >> a >> b >> extra;
    World& w = host_.world();
    auto noArgs = [&]() -> Status {
        if (!a.empty()) return MakeError(cmd + " takes no argument");
        return {};
    };
    double v = 0;
    if (cmd == "frames") {
        if (!ParseNumber(a, v) || v < 0 || v > 1e8 || v != std::floor(v) || !b.empty())
            return MakeError("frames takes a whole number (at most 100000000)");
        RunFrames(int(v));
    } else if (cmd == "wait") {
        if (!ParseNumber(a, v) || v < 0 || v / dt_ > 1e8 || !b.empty())
            return MakeError("wait takes a number of seconds (at most 1e8 frames)");
        RunFrames(int(std::lround(v / dt_)));
    } else if (cmd == "click" || cmd == "press" || cmd == "release") {
        if (a.empty() || !b.empty()) return MakeError(cmd + " takes one object name");
        Result<GameObject*> named = Named(a);
        if (!named) return named.error();
        GameObject* o = *named;
        // A release on the object that was pressed is a click, as with a finger.
        if (cmd != "release") Press(o);
        if (cmd != "press") Release(o);
        Frame();
    } else if (cmd == "hold") {
        if (a.empty() || !ParseNumber(b, v) || v < 0 || v / dt_ > 1e8 || !extra.empty())
            return MakeError("hold takes a name and seconds");
        Result<GameObject*> named = Named(a);
        if (!named) return named.error();
        GameObject* o = *named;
        std::weak_ptr<GameObject> held = o->weak_from_this();  // a hold may change the scene
        Press(o);
        RunFrames(int(std::lround(v / dt_)));
        if (auto still = held.lock(); still && !still->Destroyed()) Release(still.get());
        Frame();
    } else if (cmd == "tap") {
        if (Status none = noArgs(); !none) return none;
        Result<GameObject*> named = Named("Block");
        if (!named) return named.error();
        GameObject* o = *named;
        Press(o);
        Release(o);
        Frame();
    } else if (cmd == "tapwing") {
        if (Status none = noArgs(); !none) return none;
        auto wings = w.FindGameObjectsWithTag("WC");
        if (wings.empty()) return MakeError("no winged coin is flying");
        Press(wings.front());
        Release(wings.front());
        Frame();
    } else if (cmd == "key") {
        if (a != "back" || !b.empty()) return MakeError("key takes: back");
        PressBack();
        Frame();
    } else if (cmd == "pause" || cmd == "resume") {
        if (Status none = noArgs(); !none) return none;
        SetAway(cmd == "pause");
        Frame();  // after a return this is the first frame back
    } else if (cmd == "clock") {
        if (a.size() < 2 || (a[0] != '+' && a[0] != '-') || !ParseNumber(a.substr(1), v) || !b.empty())
            return MakeError("clock takes +HOURS or -HOURS");
        if (a[0] == '-') v = -v;
        if (auto* c = host_.manualClock()) c->Advance(TimeSpan::FromHours(v));
    } else if (cmd == "clipboard") {
        // The rest of the line, as a player's paste would bring it.
        auto* os = dynamic_cast<DesktopOs*>(w.platform().os);
        if (!os) return MakeError("clipboard needs the desktop system services");
        std::string text = line.substr(line.find("clipboard") + 9);
        text.erase(0, text.find_first_not_of(' '));
        os->SetClipboardText(text);
    } else if (cmd == "drop") {
        if (a.empty() || !b.empty()) return MakeError("drop takes a file name");
        auto* os = dynamic_cast<DesktopOs*>(w.platform().os);
        if (!os) return MakeError("drop needs the desktop system services");
        os->DropFile(a);
        Frame();
    } else if (cmd == "crash") {
        // Stops the game as a crash or a killed process would: nothing more is saved.
        if (Status none = noArgs(); !none) return none;
        out.flush();
        std::cout.flush();
        std::raise(SIGKILL);
    } else if (cmd == "dump") {
        if (Status none = noArgs(); !none) return none;
        Dump(out);
    } else if (cmd == "screenshot") {
        if (a.empty() || !b.empty()) return MakeError("screenshot takes a file name");
        if (!shot_) return MakeError("screenshots are not available in this build");
        DrawList list;
        w.BuildDrawList(list);
        if (Status shot = shot_(list, a); !shot) return MakeError("screenshot failed: " + shot.error().message);
    } else if (cmd == "ad") {
        ShowResult r;
        if (a == "finish")
            r = ShowResult::Finished;
        else if (a == "skip")
            r = ShowResult::Skipped;
        else if (a == "fail")
            r = ShowResult::Failed;
        else
            return MakeError("ad takes finish, skip or fail");
        if (!b.empty()) return MakeError("ad takes one argument");
        IAdsService* ads = host_.ads();
        if (!ads || !ads->AnswerPending(r)) return MakeError("no ad is being shown");
        Frame();
    } else {
        return MakeError("unknown command \"" + cmd + "\"");
    }
    return {};
}

int ScriptDriver::RunScript(std::istream& in, std::ostream& out, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!Ended() && std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (Status done = Command(line, out); !done) {
            err << "script line " << number << ": " << done.error().message << "\n";
            return 2;
        }
    }
    return 0;
}
