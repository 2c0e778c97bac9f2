/*
 * Holds suspended coroutine handles and resumes them in the order they were added. Run skips,
 * counts down or resumes each entry; Resume then destroys a finished coroutine or records its next
 * wait. Handles destroyed on the way are only blanked, and Run erases the blanks at its end, so
 * indexes stay valid during a pass.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>

void RoutineScheduler::Add(Component* owner, Routine::Handle h, uint64_t frame) {
    entries_.push_back({owner, owner->gameObject(), h, frame, h.promise().seconds});
}

void RoutineScheduler::RemoveOwnedBy(const Component* owner) {
    for (auto& e : entries_)
        if (e.owner == owner && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
}

void RoutineScheduler::DestroyAll() {
    // Routines removed earlier leave empty entries until the next pass.
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
    entries_.clear();
}

bool RoutineScheduler::WaitOver(Entry& e, float dt) {
    using Wait = Routine::promise_type::Wait;
    auto& p = e.handle.promise();
    switch (p.wait) {
        case Wait::Seconds:
            // With 0.1 s to wait and dt 0.04 this ends on the third counted frame; the overshoot
            // is not carried into the next wait.
            e.left -= dt;
            return e.left <= 0;
        case Wait::Frame:
        case Wait::None:
            return true;
        case Wait::Until:
            return !p.until || p.until();
    }
    return true;
}

void RoutineScheduler::Resume(size_t i, uint64_t frame) {
    Routine::Handle h = entries_[i].handle;
    h.promise().wait = Routine::promise_type::Wait::None;
    h.resume();
    // The list may have grown during the pass: find the entry again by index.
    Entry& again = entries_[i];
    if (h.done()) {
        h.destroy();
        again.handle = {};
    } else {
        again.suspendedFrame = frame;
        again.left = h.promise().seconds;
    }
}

void RoutineScheduler::Run(float dt, uint64_t frame, const bool& stopped) {
    // Routines added during the pass lie past n and wait for the next one. Adding may also move
    // the entries, so e must not be used after Resume.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && !stopped; ++i) {
        Entry& e = entries_[i];
        if (!e.handle) continue;
        GameObject* obj = e.ownerObj.get();
        if (!obj || e.owner->Removed()) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        // A timed wait stands still here, because only WaitOver reduces it.
        if (!obj->ActiveInHierarchy() || !e.owner->enabled) continue;
        if (e.suspendedFrame == frame) continue;  // the frame that suspended it does not count
        if (WaitOver(e, dt)) Resume(i, frame);
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
                   entries_.end());
}
