/*
 * Turns scripted input into direct world calls and runs fixed-length frames.
 */
#include "backends/headless/HeadlessBackend.h"

void HeadlessBackend::Frame(const std::function<void(float)>& step) {
    if (!world_.Paused()) step(dt_);
    // Advances after the step, which so runs at the frame's starting time.
    if (clock_) clock_->Advance(TimeSpan::FromSeconds(dt_));
}

void HeadlessBackend::Press(GameObject* o) { world_.PressObject(o); }

void HeadlessBackend::Release(GameObject* o) { world_.ReleaseObject(o, true); }

void HeadlessBackend::PressBack() { world_.PressBackForOneFrame(); }

void HeadlessBackend::SetAway(bool away) {
    // Repeating the current state sends no second pause event.
    if (world_.Paused() != away) world_.SendApplicationPause(away);
}
