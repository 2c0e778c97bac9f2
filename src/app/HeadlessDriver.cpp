#include "app/HeadlessDriver.h"

void HeadlessDriver::Frame() {
    World& w = host_.world();
    // In the background the game is suspended, as on a phone: only the clock moves.
    if (!w.Paused()) host_.Step(dt_);
    // The headless clock moves with game time.
    if (auto* c = host_.manualClock()) c->Advance(TimeSpan::FromSeconds(dt_));
}

void HeadlessDriver::Press(GameObject* o) { host_.world().PressObject(o); }

void HeadlessDriver::Release(GameObject* o) { host_.world().ReleaseObject(o, true); }

void HeadlessDriver::PressBack() { host_.world().PressBackForOneFrame(); }

void HeadlessDriver::SetAway(bool away) {
    World& w = host_.world();
    if (w.Paused() != away) w.SendApplicationPause(away);
}
