/*
 * Plays a script of text commands against the running game. RunScript reads the lines and Command
 * picks a handler from a table; the handler checks its arguments and passes input to the subclass
 * through Press, Release, PressBack and SetAway. Input handlers then run a frame, so the game has
 * reacted before the next line is read. A failure travels back as a Status, and the first one
 * stops the script. Once Ended() is true, no more lines are read.
 */
#include "app/ScriptDriver.h"
#include "app/AppOptions.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iostream>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "app/StateJson.h"
#include "game/core/Names.h"
#include "services/Ads.h"
#include "services/DesktopOs.h"

ScriptDriver::ScriptDriver(GameHost& host, float dt, Screenshot shot) : host_(host), dt_(dt), shot_(std::move(shot)) {}

// Ended() is asked before each frame, so a long wait stops as soon as the game has ended.
void ScriptDriver::RunFrames(int n) {
    for (int i = 0; i < n && !Ended(); ++i) Frame();
}

void ScriptDriver::Dump(std::ostream& out) { out << GameStateJson(host_.world()).dump() << "\n" << std::flush; }

Result<GameObject*> ScriptDriver::Named(const std::string& name) {
    GameObject* o = host_.world().Find(name);
    if (!o) return MakeError("no active object named \"" + name + "\"");
    return o;
}

// Both branches give canvas coordinates: a UI object yields the centre of its rectangle, a world
// object its position without z, converted.
Vec2 CanvasPositionOf(World& w, const GameObject* o) {
    if (o->isUI) {
        float cx, cy, width, height;
        w.UIRectOf(o, cx, cy, width, height);
        return {cx, cy};
    }
    Vec3 p = o->Position();
    return WorldToCanvas({p.x, p.y});
}

namespace {}  // namespace

// Words fill the arguments from left to right, so an empty first one means there are none.
Status ScriptDriver::NoArgs(const Args& a) {
    if (!a.a.empty()) return MakeError(a.cmd + " takes no argument");
    return {};
}

Status ScriptDriver::CmdFrames(const Args& a) {
    double v = 0;
    if (!ParseFiniteNumber(a.a, v) || v < 0 || v > 1e8 || v != std::floor(v) || !a.b.empty())
        return MakeError("frames takes a whole number (at most 100000000)");
    RunFrames(int(v));
    return {};
}

Status ScriptDriver::CmdWait(const Args& a) {
    double v = 0;
    // The limit is on frames, not seconds, because the rounded quotient must fit an int.
    if (!ParseFiniteNumber(a.a, v) || v < 0 || v / dt_ > 1e8 || !a.b.empty())
        return MakeError("wait takes a number of seconds (at most 1e8 frames)");
    // Rounds to the nearest frame: at a dt of 0.02, `wait 1` runs 50 frames and `wait 0.005` none.
    RunFrames(int(std::lround(v / dt_)));
    return {};
}

// `click` passes both tests below and does both halves with no frame between them; `press` leaves
// out the release, which a later `release` can supply.
Status ScriptDriver::CmdPressRelease(const Args& a) {
    if (a.a.empty() || !a.b.empty()) return MakeError(a.cmd + " takes one object name");
    Result<GameObject*> named = Named(a.a);
    if (!named) return named.error();
    GameObject* o = *named;
    // A release on the object that was pressed is a click, as with a finger.
    if (a.cmd != "release") Press(o);
    if (a.cmd != "press") Release(o);
    Frame();
    return {};
}

Status ScriptDriver::CmdHold(const Args& a) {
    double v = 0;
    if (a.a.empty() || !ParseFiniteNumber(a.b, v) || v < 0 || v / dt_ > 1e8 || !a.extra.empty())
        return MakeError("hold takes a name and seconds");
    Result<GameObject*> named = Named(a.a);
    if (!named) return named.error();
    GameObject* o = *named;
    const Ref<GameObject> held = o;  // a hold may change the scene
    Press(o);
    RunFrames(int(std::lround(v / dt_)));
    // The Ref gives null once the object is gone, where the plain pointer would dangle; then there
    // is nothing to release.
    if (GameObject* still = held.get()) Release(still);
    Frame();
    return {};
}

Status ScriptDriver::CmdTap(const Args& a) {
    if (Status none = NoArgs(a); !none) return none;
    Result<GameObject*> named = Named(object::Block);
    if (!named) return named.error();
    Press(*named);
    Release(*named);
    Frame();
    return {};
}

Status ScriptDriver::CmdTapWing(const Args& a) {
    if (Status none = NoArgs(a); !none) return none;
    auto wings = host_.world().FindGameObjectsWithTag("WC");
    if (wings.empty()) return MakeError("no winged coin is flying");
    Press(wings.front());
    Release(wings.front());
    Frame();
    return {};
}

Status ScriptDriver::CmdKey(const Args& a) {
    if (a.a != "back" || !a.b.empty()) return MakeError("key takes: back");
    PressBack();
    Frame();
    return {};
}

Status ScriptDriver::CmdAway(const Args& a) {
    if (Status none = NoArgs(a); !none) return none;
    // One handler serves both names: `pause` means away, `resume` back.
    SetAway(a.cmd == "pause");
    Frame();  // after a return this is the first frame back
    return {};
}

// The sign is required and taken off before parsing, so `-1.5` turns the clock back 90 minutes and
// a bare `5` is refused. No frame is run here.
Status ScriptDriver::CmdClock(const Args& a) {
    double v = 0;
    if (a.a.size() < 2 || (a.a[0] != '+' && a.a[0] != '-') || !ParseFiniteNumber(a.a.substr(1), v) || !a.b.empty())
        return MakeError("clock takes +HOURS or -HOURS");
    if (a.a[0] == '-') v = -v;
    if (auto* c = host_.manualClock()) c->Advance(TimeSpan::FromHours(v));
    return {};
}

Status ScriptDriver::CmdClipboard(const Args& a) {
    // The rest of the line, as a player's paste would bring it.
    auto* os = dynamic_cast<DesktopOs*>(host_.world().platform().os);
    if (!os) return MakeError("clipboard needs the desktop system services");
    // Cut from the raw line, since splitting into words would lose inner spaces; 9 is the length
    // of "clipboard". A bare `clipboard` sets an empty text.
    std::string text = a.line.substr(a.line.find("clipboard") + 9);
    text.erase(0, text.find_first_not_of(' '));
    os->SetClipboardText(text);
    return {};
}

Status ScriptDriver::DropFile(const std::string& path) {
    auto* os = dynamic_cast<DesktopOs*>(host_.world().platform().os);
    if (!os) return MakeError("drop needs the desktop system services");
    os->DropFile(path);
    return {};
}

Status ScriptDriver::CmdDrop(const Args& a) {
    if (a.a.empty() || !a.b.empty()) return MakeError("drop takes a file name");
    if (Status dropped = DropFile(a.a); !dropped) return dropped;
    Frame();
    return {};
}

Status ScriptDriver::CmdCrash(const Args& a) {
    // Stops the game as a crash or a killed process would: nothing more is saved.
    if (Status none = NoArgs(a); !none) return none;
    // SIGKILL cannot be caught and runs no destructors or stream flushes, so buffered output has
    // to go out first.
    a.out.flush();
    std::cout.flush();
    std::raise(SIGKILL);
    return {};
}

Status ScriptDriver::CmdDump(const Args& a) {
    if (Status none = NoArgs(a); !none) return none;
    Dump(a.out);
    return {};
}

Status ScriptDriver::CmdScreenshot(const Args& a) {
    if (a.a.empty() || !a.b.empty()) return MakeError("screenshot takes a file name");
    if (!shot_) return MakeError("screenshots are not available in this build");
    // Draws the world as it stands; no frame is run, so a picture does not move the game on.
    DrawList list;
    host_.world().BuildDrawList(list);
    if (Status shot = shot_(list, a.a); !shot) return MakeError("screenshot failed: " + shot.error().message);
    return {};
}

Status ScriptDriver::CmdAd(const Args& a) {
    static const std::pair<const char*, ShowResult> kAnswers[] = {
        {"finish", ShowResult::Finished}, {"skip", ShowResult::Skipped}, {"fail", ShowResult::Failed}};
    const auto* answer =
        std::find_if(std::begin(kAnswers), std::end(kAnswers), [&](const auto& entry) { return a.a == entry.first; });
    if (answer == std::end(kAnswers)) return MakeError("ad takes finish, skip or fail");
    if (!a.b.empty()) return MakeError("ad takes one argument");
    IAdsService* ads = host_.ads();
    if (!ads || !ads->AnswerPending(answer->second)) return MakeError("no ad is being shown");
    Frame();
    return {};
}

Status ScriptDriver::Command(const std::string& line, std::ostream& out) {
    // The script's commands: name, then what it does with its arguments.
    using Handler = Status (ScriptDriver::*)(const Args&);
    static const std::pair<const char*, Handler> kCommands[] = {
        {"frames", &ScriptDriver::CmdFrames},
        {"wait", &ScriptDriver::CmdWait},
        {"click", &ScriptDriver::CmdPressRelease},
        {"press", &ScriptDriver::CmdPressRelease},
        {"release", &ScriptDriver::CmdPressRelease},
        {"hold", &ScriptDriver::CmdHold},
        {"tap", &ScriptDriver::CmdTap},
        {"tapwing", &ScriptDriver::CmdTapWing},
        {"key", &ScriptDriver::CmdKey},
        {"pause", &ScriptDriver::CmdAway},
        {"resume", &ScriptDriver::CmdAway},
        {"clock", &ScriptDriver::CmdClock},
        {"clipboard", &ScriptDriver::CmdClipboard},
        {"drop", &ScriptDriver::CmdDrop},
        {"crash", &ScriptDriver::CmdCrash},
        {"dump", &ScriptDriver::CmdDump},
        {"screenshot", &ScriptDriver::CmdScreenshot},
        {"ad", &ScriptDriver::CmdAd},
    };
    std::istringstream ss(line);
    Args args{{}, {}, {}, {}, line, out};
    // Missing words stay empty, which is how the handlers notice them: `hold Shop 2` leaves
    // `extra` empty.
    ss >> args.cmd >> args.a >> args.b >> args.extra;
    for (const auto& [name, handler] : kCommands)
        if (args.cmd == name) return (this->*handler)(args);
    return MakeError("unknown command \"" + args.cmd + "\"");
}

// Returns 0 at the end of the script or when the game ends, 2 at the first failing line.
int ScriptDriver::RunScript(std::istream& in, std::ostream& out, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!Ended() && std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the script.
        ++number;
        // A `#` starts a comment anywhere in the line, so names and clipboard text cannot contain
        // one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (Status done = Command(line, out); !done) {
            err << "script line " << number << ": " << done.error().message << "\n";
            return 2;
        }
    }
    return 0;
}
