#include "app/ScriptDriver.h"

#include <cmath>
#include <csignal>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/StateJson.h"
#include "platform/Ads.h"

ScriptDriver::ScriptDriver(GameHost& host, float dt, Screenshot shot) : host_(host), dt_(dt), shot_(std::move(shot)) {}

void ScriptDriver::RunFrames(int n) {
    for (int i = 0; i < n && !Ended(); ++i) Frame();
}

void ScriptDriver::Dump(std::ostream& out) { out << GameStateJson(host_.world()).dump() << "\n" << std::flush; }

GameObject* ScriptDriver::Named(const std::string& name, std::string& error) {
    GameObject* o = host_.world().Find(name);
    if (!o) error = "no active object named \"" + name + "\"";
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

bool ScriptDriver::Command(const std::string& line, std::ostream& out, std::string& error) {
    std::istringstream ss(line);
    std::string cmd, a, b, extra;
    ss >> cmd >> a >> b >> extra;
    World& w = host_.world();
    auto noArgs = [&] {
        if (!a.empty()) error = cmd + " takes no argument";
        return a.empty();
    };
    double v = 0;
    if (cmd == "frames") {
        if (!ParseNumber(a, v) || v < 0 || v > 1e8 || v != std::floor(v) || !b.empty())
            return error = "frames takes a whole number (at most 100000000)", false;
        RunFrames(int(v));
    } else if (cmd == "wait") {
        if (!ParseNumber(a, v) || v < 0 || v / dt_ > 1e8 || !b.empty())
            return error = "wait takes a number of seconds (at most 1e8 frames)", false;
        RunFrames(int(std::lround(v / dt_)));
    } else if (cmd == "click" || cmd == "press" || cmd == "release") {
        if (a.empty() || !b.empty()) return error = cmd + " takes one object name", false;
        GameObject* o = Named(a, error);
        if (!o) return false;
        // A release on the object that was pressed is a click, as with a finger.
        if (cmd != "release") Press(o);
        if (cmd != "press") Release(o);
        Frame();
    } else if (cmd == "hold") {
        if (a.empty() || !ParseNumber(b, v) || v < 0 || v / dt_ > 1e8 || !extra.empty())
            return error = "hold takes a name and seconds", false;
        GameObject* o = Named(a, error);
        if (!o) return false;
        std::weak_ptr<GameObject> held = o->weak_from_this();  // a hold may change the scene
        Press(o);
        RunFrames(int(std::lround(v / dt_)));
        if (auto still = held.lock(); still && !still->Destroyed()) Release(still.get());
        Frame();
    } else if (cmd == "tap") {
        if (!noArgs()) return false;
        GameObject* o = Named("Block", error);
        if (!o) return false;
        Press(o);
        Release(o);
        Frame();
    } else if (cmd == "tapwing") {
        if (!noArgs()) return false;
        auto wings = w.FindGameObjectsWithTag("WC");
        if (wings.empty()) return error = "no winged coin is flying", false;
        Press(wings.front());
        Release(wings.front());
        Frame();
    } else if (cmd == "key") {
        if (a != "back" || !b.empty()) return error = "key takes: back", false;
        PressBack();
        Frame();
    } else if (cmd == "pause" || cmd == "resume") {
        if (!noArgs()) return false;
        SetAway(cmd == "pause");
        Frame();  // after a return this is the first frame back
    } else if (cmd == "clock") {
        if (a.size() < 2 || (a[0] != '+' && a[0] != '-') || !ParseNumber(a.substr(1), v) || !b.empty())
            return error = "clock takes +HOURS or -HOURS", false;
        if (a[0] == '-') v = -v;
        if (auto* c = host_.manualClock()) c->Advance(TimeSpan::FromHours(v));
    } else if (cmd == "crash") {
        // Stops the game as a crash or a killed process would: nothing more is saved.
        if (!noArgs()) return false;
        out.flush();
        std::cout.flush();
        std::raise(SIGKILL);
    } else if (cmd == "dump") {
        if (!noArgs()) return false;
        Dump(out);
    } else if (cmd == "screenshot") {
        if (a.empty() || !b.empty()) return error = "screenshot takes a file name", false;
        if (!shot_) return error = "screenshots are not available in this build", false;
        DrawList list;
        w.BuildDrawList(list);
        std::string why;
        if (!shot_(list, a, why)) return error = "screenshot failed: " + why, false;
    } else if (cmd == "ad") {
        ShowResult r;
        if (a == "finish")
            r = ShowResult::Finished;
        else if (a == "skip")
            r = ShowResult::Skipped;
        else if (a == "fail")
            r = ShowResult::Failed;
        else
            return error = "ad takes finish, skip or fail", false;
        if (!b.empty()) return error = "ad takes one argument", false;
        IAdsService* ads = host_.ads();
        if (!ads || !ads->AnswerPending(r)) return error = "no ad is being shown", false;
        Frame();
    } else {
        error = "unknown command \"" + cmd + "\"";
        return false;
    }
    return true;
}

int ScriptDriver::RunScript(std::istream& in, std::ostream& out, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!Ended() && std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string error;
        if (!Command(line, out, error)) {
            err << "script line " << number << ": " << error << "\n";
            return 2;
        }
    }
    return 0;
}
